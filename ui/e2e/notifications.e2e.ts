import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { dismissNotifications, openApp, openPage, type App } from './app';

let app: App;
let page: Page;

beforeAll(async () => {
  app = await openApp();
  ({ page } = app);
  await page.locator('#boot-splash').waitFor({ state: 'detached' });
});

afterAll(() => app?.close());

const stack = () => page.getByTestId('notification-stack');
const card = (title: string) =>
  page.getByRole('alert').filter({ has: page.getByRole('heading', { name: title, exact: true }) });

const ERROR = "Le nom de l'immeuble est obligatoire";

async function startBuilding() {
  await openPage(page, 'Immeubles');
  await page.getByTestId('building-list').getByRole('button', { name: '+ Nouvel immeuble' }).click();
}

/** The buildings page's refusal of a blank name, then its success once a name is typed. */
async function errorThenSuccess(name: string) {
  await startBuilding();
  const detail = page.getByTestId('building-detail');
  await detail.getByRole('button', { name: 'Enregistrer' }).click();
  await card(ERROR).waitFor();
  await detail.getByLabel('Nom *', { exact: true }).fill(name);
  await detail.getByRole('button', { name: 'Enregistrer' }).click();
  await card('Immeuble créé').waitFor();
}

describe('notification centre', () => {
  it('stacks the cards at the bottom right, the latest at the bottom, over the page but under the palette', async () => {
    await errorThenSuccess('Les Tilleuls');
    const [first, second] = await Promise.all([card(ERROR).boundingBox(), card('Immeuble créé').boundingBox()]);
    expect(second!.y).toBeGreaterThan(first!.y);

    const box = (await stack().boundingBox())!;
    const viewport = page.viewportSize()!;
    expect(viewport.width - (box.x + box.width)).toBe(16);
    expect(viewport.height - (box.y + box.height)).toBe(16);
    expect(box.width).toBe(384);
    const style = await stack().evaluate((el) => [getComputedStyle(el).zIndex, getComputedStyle(el).pointerEvents]);
    expect(style).toEqual(['50', 'none']);
    expect(await card(ERROR).evaluate((el) => getComputedStyle(el).pointerEvents)).toBe('auto');

    // The palette's backdrop covers the cards.
    await page.keyboard.press('Control+k');
    await page.getByTestId('command-palette').waitFor();
    const covered = await card(ERROR).evaluate((el) => {
      const r = el.getBoundingClientRect();
      return (
        document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.closest('[data-testid=command-palette]') !=
        null
      );
    });
    expect(covered).toBe(true);
    await page.keyboard.press('Escape');
    await page.getByTestId('command-palette').waitFor({ state: 'detached' });

    await dismissNotifications(page);
    expect(await stack().count()).toBe(0);
  });

  it('keeps the cards of a narrow window inside it', async () => {
    await page.setViewportSize({ width: 360, height: 700 });
    try {
      await startBuilding();
      await page.getByTestId('building-detail').getByRole('button', { name: 'Enregistrer' }).click();
      const box = (await stack().boundingBox())!;
      expect(box.x).toBe(16);
      expect(box.width).toBe(360 - 32);
      await dismissNotifications(page);
    } finally {
      await page.setViewportSize({ width: 1440, height: 900 });
    }
  });

  it('removes a success after 3 s and an error after 5 s', async () => {
    await page.clock.install();
    await page.clock.pauseAt(Date.now() + 60_000);
    await errorThenSuccess('Le Moulin');
    // Both cards were added at the same paused instant.
    await page.clock.runFor(2_999);
    expect(await card('Immeuble créé').count()).toBe(1);
    await page.clock.runFor(2);
    await card('Immeuble créé').waitFor({ state: 'detached' });
    expect(await card(ERROR).count()).toBe(1);
    await page.clock.runFor(1_998);
    expect(await card(ERROR).count()).toBe(1);
    await page.clock.runFor(2);
    await card(ERROR).waitFor({ state: 'detached' });
    expect(await stack().count()).toBe(0);
  });
});
