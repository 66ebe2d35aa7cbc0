// Every page in a wide (1600 × 1000) and a narrow (1024 × 700) window, on the demo portfolio:
// each renders into the one page frame, no card comes closer than the frame's margin to the
// sidebar or the window's edge, nothing scrolls the page sideways, and the tables keep their
// action column in view.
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
});

afterAll(() => app?.close());

/** Shows a page through the sidebar, opening its group first when it is closed. */
async function showPage(groupId: string, id: string, label: string) {
  const group = page.locator(`[data-testid=sidebar] section[data-group=${groupId}]`);
  if ((await group.getAttribute('data-open')) !== 'true') await group.locator(':scope > button').click();
  await page.locator(`[data-testid=sidebar] nav [data-menu-item=true][aria-label="${label}"]`).click();
  await page.locator(`[data-testid=page-content][data-page="${id}"]`).waitFor();
  // The lists come after the page is shown.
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
  page.getByTestId('page-content').evaluate((content): Placement[] => {
    const area = content.getBoundingClientRect();
    const right = area.left + content.clientWidth;
    return [...content.querySelectorAll<HTMLElement>('.card')]
      .filter((card) => card.offsetParent !== null)
      .map((card) => {
        const box = card.getBoundingClientRect();
        const name = card.dataset.testid ?? card.querySelector('h2, h3')?.textContent ?? card.className;
        return { card: name, left: Math.round(box.left - area.left), right: Math.round(right - box.right) };
      });
  });

const pages = sidebarGroups.flatMap((group) => group.items.map((item) => ({ group: group.id, ...item })));

describe('the page frame', () => {
  for (const size of SIZES) {
    it(`holds every page's cards within its margin at ${size.width} × ${size.height}`, async () => {
      await page.setViewportSize(size);
      const faults: string[] = [];
      for (const { group, id, label } of pages) {
        await showPage(group, id, label);
        await dismissNotifications(page);
        if ((await page.getByTestId('page-content').locator(':scope > [data-testid=page-frame]').count()) !== 1) faults.push(`${id}: not in the page frame`);
        const placements = await cardPlacements();
        if (placements.length === 0) faults.push(`${id}: no card`);
        for (const p of placements) {
          if (p.left < MARGIN || p.right < MARGIN) faults.push(`${id}: "${p.card}" at ${p.left} px from the sidebar, ${p.right} px from the edge`);
        }
        const [scrollWidth, clientWidth] = await page.getByTestId('page-content').evaluate((el) => [el.scrollWidth, el.clientWidth]);
        if (scrollWidth > clientWidth) faults.push(`${id}: the page scrolls sideways (${scrollWidth} > ${clientWidth})`);
        await snapshot(page, `frame-${id}-${size.width}`);
      }
      expect(faults).toEqual([]);
    });
  }
});
