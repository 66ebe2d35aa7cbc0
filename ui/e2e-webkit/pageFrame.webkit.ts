// Every page in the window's own engine, in a wide (1600 × 1000) and a narrow (1024 × 700) window,
// on the demo portfolio: the same checks as in Chromium (the frame's margin, no sideways scroll, the
// action columns and badges whole), and a screenshot of each page for a person to look at.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { By } from 'selenium-webdriver';
import { CARD, FRAME_MARGIN, frameFaults, scrollToLowerPart } from '../e2e/frameChecks';
import { sidebarGroups } from '../shell/sidebarModel';
import { dismissNotifications, find, openWindow, splashGone, windowScreenshot, type WindowApp } from './harness';

let app: WindowApp;

const SIZES = [
  { width: 1600, height: 1000 },
  { width: 1024, height: 700 },
];

beforeAll(async () => {
  app = await openWindow();
  await app.call('seed_demo_data');
  await app.call('import_bank_csv', {
    accountLabel: 'Compte principal',
    csvContent:
      'date;libellé;référence;montant\n2026-03-05;VIR LOYER MARS DURAND;REF-0001;650,00\n2026-03-07;PRLV ASSURANCE PNO IMMEUBLE;;-42,10\n',
  });
  // The dashboard shown at start read the figures before the portfolio was there.
  await app.driver.navigate().refresh();
  await find(app.driver, '[data-testid=app-shell]');
  await splashGone(app.driver);
});

afterAll(() => app?.close());

/** Shows a page through the sidebar, opening its group first, and waits for its first card. */
async function showPage(groupId: string, id: string, label: string) {
  const { driver } = app;
  const group = await find(driver, `[data-testid=sidebar] section[data-group=${groupId}]`);
  if ((await group.getAttribute('data-open')) !== 'true') {
    await group.findElement(By.css(':scope > button')).click();
    await driver.wait(
      () =>
        driver.executeScript<boolean>(
          'return document.querySelector("[data-testid=sidebar]").getAnimations({ subtree: true }).length === 0',
        ),
      5_000,
    );
  }
  await (await find(driver, `[data-testid=sidebar] nav [data-menu-item=true][aria-label="${label}"]`)).click();
  await find(driver, `[data-testid=page-content][data-page="${id}"] > [data-testid=page-frame] :is(${CARD})`);
  // The lists come after the page is shown.
  await driver.sleep(400);
}

const pages = sidebarGroups.flatMap((group) => group.items.map((item) => ({ group: group.id, ...item })));

describe('the page frame in the window', () => {
  for (const size of SIZES) {
    it(`holds every page's cards within its margin at ${size.width} × ${size.height}`, async () => {
      const { driver } = app;
      await driver
        .manage()
        .window()
        .setRect({ x: 0, y: 0, ...size });
      await driver.wait(
        async () =>
          (await driver.executeScript<number[]>('return [innerWidth, innerHeight]')).join() ===
          `${size.width},${size.height}`,
        5_000,
        `the window did not take ${size.width} × ${size.height}`,
      );
      const faults: string[] = [];
      for (const { group, id, label } of pages) {
        await showPage(group, id, label);
        await dismissNotifications(driver);
        const found = await driver.executeScript<string[]>(frameFaults, { margin: FRAME_MARGIN, cardSelector: CARD });
        faults.push(...found.map((fault) => `${id}: ${fault}`));
        await windowScreenshot(`webkit-frame-${id}-${size.width}`, size.width, size.height);
        if (await driver.executeScript<boolean>(scrollToLowerPart)) {
          await windowScreenshot(`webkit-frame-${id}-${size.width}-lower`, size.width, size.height);
          await driver.executeScript('document.querySelector("[data-testid=page-content]").scrollTop = 0');
        }
      }
      expect(faults).toEqual([]);
      expect(app.consoleErrors()).toEqual([]);
    }, 300_000);
  }
});
