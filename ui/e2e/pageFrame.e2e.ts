// Every page in a wide (1600 × 1000) and a narrow (1024 × 700) window, on the demo portfolio:
// each renders into the one page frame, no card comes closer than the frame's margin to the
// sidebar or the window's edge, nothing scrolls the page sideways, and every table keeps its
// action column in view without scrolling it sideways.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { sidebarGroups } from '../shell/sidebarModel';
import { dismissNotifications, openApp, type App } from './app';
import { snapshot } from './harness';

let app: App;
let page: Page;

const SIZES = [
  { width: 1600, height: 1000 },
  { width: 1024, height: 700 },
];

/** The frame's margin in CSS pixels (1.5rem). */
const MARGIN = 24;

beforeAll(async () => {
  app = await openApp();
  page = app.page;
  await app.server.call('seed_demo_data');
  // A bank import, so that the bank page shows its table of operations.
  await app.server.call('import_bank_csv', {
    accountLabel: 'Compte principal',
    csvContent: 'date;libellé;référence;montant\n2026-03-05;VIR LOYER MARS DURAND;REF-0001;650,00\n2026-03-07;PRLV ASSURANCE PNO IMMEUBLE;;-42,10\n',
  });
  // The dashboard shown at start read the figures before the portfolio was there.
  await page.reload();
  await page.getByTestId('app-shell').waitFor();
});

/** A card of a page: the shared look, or one of the dashboard's figures. */
const CARD = '.card, [data-card]';

afterAll(() => app?.close());

/** Shows a page through the sidebar, opening its group first when it is closed. */
async function showPage(groupId: string, id: string, label: string) {
  const group = page.locator(`[data-testid=sidebar] section[data-group=${groupId}]`);
  if ((await group.getAttribute('data-open')) !== 'true') await group.locator(':scope > button').click();
  await page.locator(`[data-testid=sidebar] nav [data-menu-item=true][aria-label="${label}"]`).click();
  // Each page but the dashboard is a chunk of its own, loaded when first shown; its lists come after.
  await page.locator(`[data-testid=page-content][data-page="${id}"] > [data-testid=page-frame] :is(${CARD})`).first().waitFor();
  await page.waitForLoadState('networkidle');
  await page.waitForTimeout(150);
}

interface Placement {
  card: string;
  left: number;
  right: number;
}

/** Each card's distance to the content area's left edge (the sidebar) and right edge (the window's, less a scroll bar). */
const cardPlacements = () =>
  page.getByTestId('page-content').evaluate((content, selector): Placement[] => {
    const area = content.getBoundingClientRect();
    const right = area.left + content.clientWidth;
    return [...content.querySelectorAll<HTMLElement>(selector)]
      .filter((card) => card.offsetParent !== null)
      .map((card) => {
        const box = card.getBoundingClientRect();
        const name = card.dataset.testid ?? card.querySelector('h2, h3')?.textContent ?? card.className;
        return { card: name, left: Math.round(box.left - area.left), right: Math.round(right - box.right) };
      });
  }, CARD);

/** The tables whose last column holds their actions (buttons) and lies outside the visible part of the box that scrolls them. */
const hiddenLastColumns = () =>
  page.getByTestId('page-content').evaluate((content): string[] => {
    const scroller = (el: HTMLElement): Element => {
      for (let box = el.parentElement; box && box !== content; box = box.parentElement) {
        if (getComputedStyle(box).overflowX !== 'visible') return box;
      }
      return content;
    };
    return [...content.querySelectorAll<HTMLTableElement>('table')]
      .filter((table) => table.offsetParent !== null)
      .flatMap((table) => {
        const last = table.querySelector<HTMLElement>('thead tr > :last-child');
        if (!last || !table.querySelector('tbody tr > :last-child button')) return [];
        const cell = last.getBoundingClientRect();
        const box = scroller(table).getBoundingClientRect();
        const inView = cell.left >= box.left - 1 && cell.right <= box.right + 1;
        return inView ? [] : [`"${last.textContent?.trim() || 'la dernière colonne'}" of ${table.dataset.testid ?? table.closest('[data-testid]')?.getAttribute('data-testid') ?? 'a table'}`];
      });
  });

/** The badges of table rows that a row's action cell, kept in sight at the right, covers in part ("En travau"). */
const coveredBadges = () =>
  page.getByTestId('page-content').evaluate((content): string[] =>
    [...content.querySelectorAll<HTMLTableRowElement>('tbody tr')].flatMap((row) => {
      const end = row.lastElementChild as HTMLElement | null;
      if (!end || getComputedStyle(end).position !== 'sticky') return [];
      const edge = end.getBoundingClientRect().left;
      return [...row.querySelectorAll<HTMLElement>('.badge')]
        .filter((badge) => !end.contains(badge) && badge.getBoundingClientRect().right > edge + 1)
        .map((badge) => `"${badge.textContent}"`);
    }),
  );

const pages = sidebarGroups.flatMap((group) => group.items.map((item) => ({ group: group.id, ...item })));

describe('the page frame', () => {
  for (const size of SIZES) {
    it(`holds every page's cards within its margin at ${size.width} × ${size.height}`, async () => {
      await page.setViewportSize(size);
      const faults: string[] = [];
      for (const { group, id, label } of pages) {
        await showPage(group, id, label);
        await dismissNotifications(page);
        const placements = await cardPlacements();
        for (const p of placements) {
          if (p.left < MARGIN || p.right < MARGIN) faults.push(`${id}: "${p.card}" at ${p.left} px from the sidebar, ${p.right} px from the edge`);
        }
        for (const column of await hiddenLastColumns()) faults.push(`${id}: ${column} is out of view`);
        for (const badge of await coveredBadges()) faults.push(`${id}: the badge ${badge} is cut`);
        const [scrollWidth, clientWidth] = await page.getByTestId('page-content').evaluate((el) => [el.scrollWidth, el.clientWidth]);
        if (scrollWidth > clientWidth) faults.push(`${id}: the page scrolls sideways (${scrollWidth} > ${clientWidth})`);
        await snapshot(page, `frame-${id}-${size.width}`);
        // A long page is also seen at its first table, or else at its end.
        const content = page.getByTestId('page-content');
        if (await content.evaluate((el) => el.scrollHeight > el.clientHeight)) {
          await content.evaluate((el) => {
            const table = el.querySelector('table');
            if (table && table.getBoundingClientRect().top > el.getBoundingClientRect().bottom - 100) table.scrollIntoView({ block: 'start' });
            else el.scrollTop = el.scrollHeight;
          });
          await snapshot(page, `frame-${id}-${size.width}-lower`);
          await content.evaluate((el) => el.scrollTo({ top: 0 }));
        }
      }
      expect(faults).toEqual([]);
    });
  }
});
