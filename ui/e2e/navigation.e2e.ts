import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { paletteEntries } from '../shell/paletteModel';
import { sidebarGroups } from '../shell/sidebarModel';
import { openApp, type App } from './app';
import { snapshot } from './harness';

let page: Page;
let app: App;

beforeAll(async () => {
  app = await openApp();
  ({ page } = app);
});

afterAll(() => app?.close());

const title = () => page.getByTestId('page-title').textContent();
const shownPage = () => page.getByTestId('page-content').getAttribute('data-page');

async function openGroup(groupId: string) {
  const group = page.locator(`[data-testid=sidebar] section[data-group=${groupId}]`);
  if ((await group.getAttribute('data-open')) !== 'true') await group.locator('> button').click();
}

describe('boot', () => {
  it('opens on the dashboard and takes the splash away', async () => {
    await page.getByTestId('app-shell').waitFor();
    expect(await title()).toBe('Tableau de bord');
    expect(await shownPage()).toBe('dashboard');
    await page.locator('#boot-splash').waitFor({ state: 'detached' });
    const open = await page
      .locator('[data-testid=sidebar] section[data-open=true]')
      .evaluateAll((els) => els.map((el) => el.getAttribute('data-group')));
    expect(open).toEqual(['gestion']);
    await snapshot(page, 'dashboard');
  });
});

describe('sidebar', () => {
  it('reaches every page and titles it', async () => {
    for (const group of sidebarGroups) {
      for (const item of group.items) {
        await openGroup(group.id);
        await page.locator(`[data-testid=sidebar] nav`).getByRole('button', { name: item.label, exact: true }).click();
        expect(await shownPage()).toBe(item.id);
        expect(await title()).toBe(item.id === 'ged' ? 'Documents' : item.label);
      }
    }
  });

  it('opens the group of the page shown, alone', async () => {
    await openGroup('pilotage');
    await page.locator('[data-testid=sidebar] nav').getByRole('button', { name: 'Charges', exact: true }).click();
    const open = await page
      .locator('[data-testid=sidebar] section[data-open=true]')
      .evaluateAll((els) => els.map((el) => el.getAttribute('data-group')));
    expect(open).toEqual(['pilotage']);
  });

  it('filters items by label or id and says when nothing matches', async () => {
    const filter = page.getByPlaceholder('Rechercher...');
    await filter.fill('irl');
    expect(
      await page
        .locator('[data-testid=sidebar] nav [data-menu-item]')
        .evaluateAll((els) => els.map((e) => e.getAttribute('aria-label'))),
    ).toEqual(['Révision des loyers']);
    await filter.fill('zzz');
    await page.getByText('Aucun résultat').waitFor();
    await filter.fill('');
  });

  it('opens a closed group that holds a match while filtering, and closes it again after', async () => {
    await openGroup('gestion');
    await page.locator('[data-testid=sidebar] nav').getByRole('button', { name: 'Lots', exact: true }).click();
    const pilotage = page.locator('[data-testid=sidebar] section[data-group=pilotage]');
    expect(await pilotage.getAttribute('data-open')).toBe('false');
    const filter = page.getByPlaceholder('Rechercher...');
    await filter.fill('irl');
    expect(await pilotage.getAttribute('data-open')).toBe('true');
    expect(await pilotage.locator('> button').getAttribute('aria-expanded')).toBe('true');
    const item = pilotage.getByRole('button', { name: 'Révision des loyers', exact: true });
    // The item is drawn in full once the group has unfolded.
    await page.waitForFunction(() => {
      const el = document.querySelector('[data-testid=sidebar] [aria-label="Révision des loyers"]');
      return (
        el !== null && el.getBoundingClientRect().height > 30 && getComputedStyle(el.closest('.grid')!).opacity === '1'
      );
    });
    await snapshot(page, 'sidebar-filter-irl');
    await item.click();
    expect(await shownPage()).toBe('revisionirl');
    await filter.fill('');
    await openGroup('gestion');
    await page.locator('[data-testid=sidebar] nav').getByRole('button', { name: 'Lots', exact: true }).click();
    expect(await pilotage.getAttribute('data-open')).toBe('false');
  });

  it('moves the focus with the arrow keys, wrapping around', async () => {
    const items = page.locator('[data-testid=sidebar] nav [data-menu-item=true]');
    const count = await items.count();
    await items.nth(count - 1).focus();
    await page.keyboard.press('ArrowDown');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
      await items.nth(0).getAttribute('aria-label'),
    );
    await page.keyboard.press('ArrowUp');
    expect(await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))).toBe(
      await items.nth(count - 1).getAttribute('aria-label'),
    );
  });

  it('keeps the compact mode across a reload', async () => {
    await page.getByRole('button', { name: '⟨ Mode compact' }).click();
    await page.waitForTimeout(300); // the width change runs over 200 ms
    await snapshot(page, 'sidebar-compact');
    // Every group's caption fits the narrow column, which never scrolls sideways.
    for (const group of sidebarGroups) {
      await page.getByTestId('sidebar').getByRole('button', { name: group.label, exact: true }).click();
      const caption = page.getByTestId('compact-group-label');
      expect(await caption.textContent()).toBe(group.shortLabel);
      expect(await caption.evaluate((el) => el.scrollWidth <= el.clientWidth)).toBe(true);
      expect(await caption.evaluate((el) => el.parentElement!.scrollWidth <= el.parentElement!.clientWidth)).toBe(true);
    }
    await page.reload();
    await page.getByTestId('app-shell').waitFor();
    expect(await page.getByTestId('sidebar').getAttribute('data-compact')).toBe('true');
    await page.getByRole('button', { name: 'Agrandir' }).click();
    expect(await page.getByTestId('sidebar').getAttribute('data-compact')).toBe('false');
  });
});

describe('command palette', () => {
  it('reaches every page it lists with Ctrl+K, a query and Enter', async () => {
    for (const entry of paletteEntries) {
      await page.keyboard.press('Control+k');
      const query = page.getByPlaceholder('Rechercher une page... (Esc pour fermer)');
      await query.fill(entry.label);
      await page.keyboard.press('Enter');
      expect(await page.getByTestId('command-palette').count()).toBe(0);
      expect(await shownPage()).toBe(entry.page);
    }
  });

  it('wraps the selection, closes on Escape and opens clean', async () => {
    await page.keyboard.press('Control+k');
    await page.getByTestId('command-palette').waitFor();
    await snapshot(page, 'palette');
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('Enter');
    await expect.poll(shownPage).toBe('configuration');

    await page.keyboard.press('Meta+k');
    await page.getByPlaceholder('Rechercher une page... (Esc pour fermer)').fill('audit');
    await page.getByText('Aucun resultat').waitFor();
    await page.keyboard.press('Enter');
    expect(await page.getByTestId('command-palette').count()).toBe(1);
    await page.keyboard.press('Escape');
    expect(await page.getByTestId('command-palette').count()).toBe(0);

    await page.keyboard.press('Control+k');
    expect(await page.getByPlaceholder('Rechercher une page... (Esc pour fermer)').inputValue()).toBe('');
    await page.getByTestId('command-palette').click({ position: { x: 5, y: 5 } });
    expect(await page.getByTestId('command-palette').count()).toBe(0);
  });
});
