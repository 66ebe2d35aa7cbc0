import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { launchBrowser, snapshot, startServer, type Browser, type Server } from './harness';

let server: Server;
let browser: Browser;
let page: Page;

const PASSWORD = ' Clé secrète ';

beforeAll(async () => {
  server = await startServer();
  browser = await launchBrowser();
  page = browser.page;
});

afterAll(async () => {
  await browser?.close();
  await server?.stop();
});

const field = () => page.getByLabel('Mot de passe', { exact: true });
const button = () => page.locator('[data-testid=lock-screen] button[type=submit]');
const message = () => page.getByTestId('lock-message').textContent();

async function submit(password: string) {
  await field().fill(password);
  await field().press('Enter');
}

describe('lock screen', () => {
  it('goes straight to the frame when no password is set', async () => {
    await page.goto(server.url);
    await page.getByTestId('app-shell').waitFor();
    expect(await page.getByTestId('lock-screen').count()).toBe(0);
  });

  it('asks for the password once one is set, and shows nothing of the frame', async () => {
    await server.call('save_app_password', { password: PASSWORD });
    await page.reload();
    await page.getByTestId('lock-screen').waitFor();
    expect(await page.getByTestId('app-shell').count()).toBe(0);
    await page.getByText('Application protégée').waitFor();
    expect(await page.evaluate(() => document.activeElement?.getAttribute('name'))).toBe('password');
    await page.keyboard.press('Control+k');
    expect(await page.getByTestId('command-palette').count()).toBe(0);
    await snapshot(page, 'lock-screen');
  });

  it('reveals and hides the typed text', async () => {
    await field().fill('abc');
    await page.getByRole('button', { name: 'Afficher le mot de passe' }).click();
    expect(await field().getAttribute('type')).toBe('text');
    await page.getByRole('button', { name: 'Masquer le mot de passe' }).click();
    expect(await field().getAttribute('type')).toBe('password');
  });

  it('refuses blanks without asking the back end, then a wrong password', async () => {
    const card = () => page.locator('[data-testid=lock-screen] form').boundingBox();
    const still = await card();
    await submit('   ');
    expect(await message()).toBe('Saisissez le mot de passe.');
    // The message shows in a place kept for it: the card does not move.
    expect(await card()).toEqual(still);
    const status = await server.call<{ remaining_attempts: number }>('get_app_password_guard_status');
    expect(status.remaining_attempts).toBe(2);

    await submit('faux');
    await page.getByText('Mot de passe incorrect.').waitFor();
    await page
      .getByText("En cas de blocages répétés légitimes, le support peut vous assister pour réinitialiser l'accès.")
      .waitFor();
    expect(await button().isEnabled()).toBe(true);
    expect(await card()).toEqual(still);
  });

  it('locks out on the third failure and counts down, also after a reload', async () => {
    await submit('faux');
    await page.getByText('Mot de passe incorrect.').waitFor();
    await submit('faux');
    await page.getByText('Blocage temporaire actif. Réessayez dans 10s.').waitFor();
    expect(await button().isDisabled()).toBe(true);
    expect(await button().textContent()).toMatch(/^Bloqué \((10|9)s\)$/);
    await snapshot(page, 'lock-screen-blocked');

    await page.reload();
    await page.getByTestId('lock-screen').waitFor();
    await page.waitForFunction(() =>
      /^Bloqué \(\d+s\)$/.test(document.querySelector('button[type=submit]')?.textContent ?? ''),
    );
    const first = Number((await button().textContent())!.match(/\d+/)![0]);
    await page.waitForFunction(
      (shown) => Number(document.querySelector('button[type=submit]')?.textContent?.match(/\d+/)?.[0] ?? shown) < shown,
      first,
    );
    await page.waitForFunction(
      () => document.querySelector('button[type=submit]')?.textContent === 'Déverrouiller',
      null,
      {
        timeout: 15_000,
      },
    );
    expect(await button().isEnabled()).toBe(true);
  });

  it('opens the frame on the dashboard with the right password, blanks included', async () => {
    await submit(PASSWORD);
    await page.getByTestId('app-shell').waitFor();
    expect(await page.getByTestId('page-title').textContent()).toBe('Tableau de bord');
  });
});
