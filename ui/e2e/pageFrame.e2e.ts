// Every page in a wide (1600 × 1000) and a narrow (1024 × 700) window, on the demo portfolio:
// each renders into the one page frame, no card comes closer than the frame's margin to the
// sidebar or the window's edge, nothing scrolls the page sideways, and every table keeps its
// action column in view without scrolling it sideways.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { sidebarGroups } from '../shell/sidebarModel';
import { dismissNotifications, openApp, type App } from './app';
import { CARD, FRAME_MARGIN, frameFaults, scrollToLowerPart } from './frameChecks';
import { snapshot } from './harness';

let app: App;
let page: Page;

const SIZES = [
  { width: 1600, height: 1000 },
  { width: 1024, height: 700 },
];

beforeAll(async () => {
  app = await openApp();
  page = app.page;
  await app.server.call('seed_demo_data');
  // A bank import, so that the bank page shows its table of operations.
  await app.server.call('import_bank_csv', {
    accountLabel: 'Compte principal',
    csvContent:
      'date;libellé;référence;montant\n2026-03-05;VIR LOYER MARS DURAND;REF-0001;650,00\n2026-03-07;PRLV ASSURANCE PNO IMMEUBLE;;-42,10\n',
  });
  // The dashboard shown at start read the figures before the portfolio was there.
  await page.reload();
  await page.getByTestId('app-shell').waitFor();
});

afterAll(() => app?.close());

/** Shows a page through the sidebar, opening its group first when it is closed. */
async function showPage(groupId: string, id: string, label: string) {
  const group = page.locator(`[data-testid=sidebar] section[data-group=${groupId}]`);
  if ((await group.getAttribute('data-open')) !== 'true') await group.locator(':scope > button').click();
  await page.locator(`[data-testid=sidebar] nav [data-menu-item=true][aria-label="${label}"]`).click();
  // Each page but the dashboard is a chunk of its own, loaded when first shown; its lists come after.
  await page
    .locator(`[data-testid=page-content][data-page="${id}"] > [data-testid=page-frame] :is(${CARD})`)
    .first()
    .waitFor();
  await page.waitForLoadState('networkidle');
  await page.waitForTimeout(150);
}

const pages = sidebarGroups.flatMap((group) => group.items.map((item) => ({ group: group.id, ...item })));

describe('the page frame', () => {
  for (const size of SIZES) {
    it(`holds every page's cards within its margin at ${size.width} × ${size.height}`, async () => {
      await page.setViewportSize(size);
      const faults: string[] = [];
      for (const { group, id, label } of pages) {
        await showPage(group, id, label);
        await dismissNotifications(page);
        for (const fault of await page.evaluate(frameFaults, { margin: FRAME_MARGIN, cardSelector: CARD })) {
          faults.push(`${id}: ${fault}`);
        }
        await snapshot(page, `frame-${id}-${size.width}`);
        if (await page.evaluate(scrollToLowerPart)) {
          await snapshot(page, `frame-${id}-${size.width}-lower`);
          await page.getByTestId('page-content').evaluate((el) => el.scrollTo({ top: 0 }));
        }
      }
      expect(faults).toEqual([]);
    });
  }
});
