// The window as a person starts it: the frame boots on the dashboard, every sidebar entry opens
// its page, nothing goes to the page's console at the error level, and the lock screen lets in
// only the right password.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { By, Key } from 'selenium-webdriver';
import { sidebarGroups } from '../shell/sidebarModel';
import { find, openWindow, splashGone, type, type WindowApp } from './harness';

let app: WindowApp;

beforeAll(async () => {
  app = await openWindow();
});

afterAll(() => app?.close());

/** Waits until the sidebar's groups have finished sliding open or shut. */
const sidebarStill = () =>
  app.driver.wait(
    () =>
      app.driver.executeScript<boolean>(
        'return document.querySelector("[data-testid=sidebar]").getAnimations({ subtree: true }).length === 0',
      ),
    5_000,
    'the sidebar keeps moving',
  );

const shownPage = async () => (await find(app.driver, '[data-testid=page-content]')).getAttribute('data-page');
const title = async () => (await find(app.driver, '[data-testid=page-title]')).getText();

describe('the window', () => {
  it('boots on the dashboard and takes the splash away', async () => {
    expect(await title()).toBe('Tableau de bord');
    expect(await shownPage()).toBe('dashboard');
    await splashGone(app.driver);
  });

  it('opens every sidebar page, with no error in the console', async () => {
    const { driver } = app;
    for (const group of sidebarGroups) {
      for (const item of group.items) {
        const section = await find(driver, `[data-testid=sidebar] section[data-group=${group.id}]`);
        if ((await section.getAttribute('data-open')) !== 'true')
          await section.findElement(By.css(':scope > button')).click();
        const entry = await find(driver, `[data-testid=sidebar] nav [data-menu-item=true][aria-label="${item.label}"]`);
        await sidebarStill();
        await entry.click();
        await driver.wait(async () => (await shownPage()) === item.id, 10_000, `page ${item.id} not shown`);
        expect(await title()).toBe(item.id === 'ged' ? 'Documents' : item.label);
      }
    }
    // Pages load their lists after they are shown: give the last answers time to come back.
    await driver.sleep(500);
    expect(app.consoleErrors()).toEqual([]);
  });
});

describe('automation', () => {
  it('is refused to a window started without --automation', async () => {
    await expect(openWindow([])).rejects.toThrow(/SessionNotCreatedError/);
  });
});

describe('lock screen', () => {
  const PASSWORD = 'Clé secrète';
  const field = () => find(app.driver, '[data-testid=lock-screen] input[name=password]');
  const message = async () => (await find(app.driver, '[data-testid=lock-message]')).getText();

  it('refuses a wrong password, then lets the right one in', async () => {
    const { driver } = app;
    await app.call('save_app_password', { password: PASSWORD });
    await driver.navigate().refresh();
    await find(driver, '[data-testid=lock-screen]');
    await splashGone(driver);
    expect(await driver.findElements(By.css('[data-testid=app-shell]'))).toHaveLength(0);

    await (await field()).sendKeys('mauvais', Key.ENTER);
    await driver.wait(async () => (await message()) !== '', 10_000, 'no message for a wrong password');
    expect(await message()).toBe('Mot de passe incorrect.');
    expect(await driver.findElements(By.css('[data-testid=app-shell]'))).toHaveLength(0);

    await type(await field(), PASSWORD);
    await (await field()).sendKeys(Key.ENTER);
    await find(driver, '[data-testid=app-shell]');
    expect(await title()).toBe('Tableau de bord');
    expect(app.consoleErrors()).toEqual([]);
  });
});
