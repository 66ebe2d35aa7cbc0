// A dialog of the window answers the keyboard as in Chromium: it takes the focus as it opens,
// keeps Tab inside, closes on Escape, and gives the focus back to the button that opened it.
import { By, Key, type WebElement } from 'selenium-webdriver';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { emptyTravauxForm } from '../pages/travaux/worksModel';
import { addBuilding } from '../e2e/records';
import { button, find, findWithText, openPage, openWindow, type WindowApp } from './harness';

let app: WindowApp;
let work = 0;

beforeAll(async () => {
  app = await openWindow();
  const building = await addBuilding(app, { nom: 'Les Tilleuls' });
  work = await app.call<number>('save_travaux', { form: { ...emptyTravauxForm(building), titre: 'Fuite cuisine' } });
});

afterAll(() => app?.close());

/** Where the keyboard is: the focused element's name or caption, and whether an open dialog holds it. */
const focused = () =>
  app.driver.executeScript<{ inDialog: boolean; name: string }>(`
    const element = document.activeElement;
    return {
      inDialog: element?.closest('[role=dialog][aria-modal=true]') != null,
      name: element?.getAttribute('name') ?? element?.getAttribute('aria-label') ?? element?.textContent?.trim(),
    };`);

/** How many places Tab reaches in the open dialog. */
const stops = () =>
  app.driver.executeScript<number>(`
    const panel = document.querySelector('[role=dialog][aria-modal=true]');
    return [...panel.querySelectorAll('a[href], button, input, select, textarea, [tabindex]')].filter(
      (e) => e.tabIndex >= 0 && !e.matches(':disabled') && e.getClientRects().length > 0,
    ).length;`);

const press = (...keys: string[]) =>
  app.driver
    .actions()
    .sendKeys(...keys)
    .perform();
const shiftTab = () => app.driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
const isFocused = (element: WebElement) =>
  app.driver.executeScript<boolean>('return arguments[0] === document.activeElement', element);
const gone = (css: string) =>
  app.driver.wait(async () => (await app.driver.findElements(By.css(css))).length === 0, 10_000, `${css} stays`);

describe('dialogs of the window and the keyboard', () => {
  it('"Nouveau chantier" takes the focus, keeps Tab inside, closes on Escape and gives the focus back', async () => {
    await openPage(app.driver, 'Travaux');
    const opener = await button(app.driver, '+ Nouveau chantier');
    await opener.click();
    await find(app.driver, '[data-testid=travaux-editor] [role=dialog]');
    expect(await focused()).toEqual({ inDialog: true, name: 'titre' });

    const count = await stops();
    expect(count).toBeGreaterThan(3);
    for (let i = 0; i < count; i++) {
      await press(Key.TAB);
      expect((await focused()).inDialog, `Tab ${i + 1}`).toBe(true);
    }
    expect((await focused()).name).toBe('titre');
    await shiftTab();
    expect((await focused()).inDialog).toBe(true);
    await press(Key.TAB);
    expect((await focused()).name).toBe('titre');

    // A key typed goes to the dialog's field, not to the page's search box under it.
    await press('Toiture');
    const typed = await app.driver.executeScript<string[]>(
      `return [document.querySelector('[data-testid=travaux-editor] input[name=titre]').value,
               document.querySelector('[data-testid=travaux-page] input[type=search]').value];`,
    );
    expect(typed).toEqual(['Toiture', '']);

    await press(Key.ESCAPE);
    await gone('[data-testid=travaux-editor]');
    expect(await isFocused(opener)).toBe(true);
  });

  it('"Détail chantier" holds the focus through its load and gives it back on Escape', async () => {
    const opener = await find(app.driver, `tr[data-travaux-id="${work}"] button[title="Détail"]`);
    await opener.click();
    await findWithText(app.driver, '[data-testid=travaux-detail] h2', 'Détail chantier: Fuite cuisine');
    expect(await focused()).toEqual({ inDialog: true, name: 'Fermer' });
    const count = await stops();
    for (let i = 0; i < count; i++) {
      await press(Key.TAB);
      expect((await focused()).inDialog, `Tab ${i + 1}`).toBe(true);
    }
    await press(Key.ESCAPE);
    await gone('[data-testid=travaux-detail]');
    expect(await isFocused(opener)).toBe(true);
    expect(app.consoleErrors()).toEqual([]);
  });
});
