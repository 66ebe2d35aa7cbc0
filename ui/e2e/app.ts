// The steps every browser test file takes: a server and a browser on the frame, a page
// opened through the palette, notifications closed.
import type { Dialog, Page } from 'playwright-core';
import { paletteEntries } from '../shell/paletteModel';
import { launchBrowser, startServer, type Browser, type Server, type ServerOptions } from './harness';

export interface App {
  server: Server;
  browser: Browser;
  page: Page;
  close(): Promise<void>;
}

export interface AppOptions extends ServerOptions {
  /** Answers the page's confirm dialogs; without it Playwright dismisses them. */
  onDialog?: (dialog: Dialog) => void;
}

/** A server on a fresh data folder and a browser showing its frame. */
export async function openApp(options: AppOptions = {}): Promise<App> {
  const server = await startServer(options);
  const browser = await launchBrowser();
  const { page } = browser;
  page.setDefaultTimeout(10_000);
  if (options.onDialog) page.on('dialog', options.onDialog);
  await page.goto(server.url);
  await page.getByTestId('app-shell').waitFor();
  return {
    server,
    browser,
    page,
    async close() {
      await browser.close();
      await server.stop();
    },
  };
}

export const acceptDialogs = (dialog: Dialog) => void dialog.accept();

/** Opens a page as a user would: Ctrl+K, its palette label, Enter; waits until it is shown. */
export async function openPage(page: Page, label: string): Promise<void> {
  const entry = paletteEntries.find((e) => e.label === label);
  if (!entry) throw new Error(`no palette entry "${label}"`);
  await page.keyboard.press('Control+k');
  await page.getByPlaceholder('Rechercher une page... (Esc pour fermer)').fill(label);
  await page.keyboard.press('Enter');
  await page.locator(`[data-testid=page-content][data-page="${entry.page}"]`).waitFor();
}

/** The notifications that show the text. */
export const alertWith = (page: Page, text: string) => page.getByRole('alert').filter({ hasText: text });

/** Closes every notification, so that what they cover can be clicked or seen. */
export async function dismissNotifications(page: Page): Promise<void> {
  const close = page.getByRole('button', { name: 'Dismiss' });
  // A notification may also leave by itself while this runs.
  while ((await close.count()) > 0)
    await close
      .first()
      .click({ timeout: 1000 })
      .catch(() => undefined);
}
