// The list-and-detail pages and the tenant tabs in a wide (1600 × 1020) and a narrow (1024 × 700)
// window: nothing cut or scrolling that should not, the chosen detail brought into sight, the
// payment method named as the rent entry form names it.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Page } from 'playwright-core';
import { dismissNotifications, openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant, saveLandlord } from './records';

let app: App;
let server: Server;
let page: Page;
let durand = 0;

const WIDE = { width: 1600, height: 1020 };
const NARROW = { width: 1024, height: 700 };

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
  await saveLandlord(server);
  // Enough rows that, in the narrow window, the detail under the list starts below the fold.
  const buildings: number[] = [];
  for (let i = 1; i <= 12; i++)
    buildings.push(await addBuilding(server, { nom: `Résidence ${String(i).padStart(2, '0')}` }));
  const lots: number[] = [];
  for (let i = 1; i <= 12; i++)
    lots.push(
      await addLot(server, {
        immeuble_id: buildings[0],
        reference_code: `L${String(i).padStart(2, '0')}`,
        surface: 40,
      }),
    );
  durand = await addTenant(server, { nom: 'Durand Claire', lot_id: lots[0], loyer: 1650, charges: 50 });
  for (let i = 1; i <= 11; i++)
    await addTenant(server, { nom: `Zeller ${String(i).padStart(2, '0')}`, loyer: 400, charges: 20 });
  for (const [mois, moyen] of [
    ['2025-01', 'prelevement'],
    ['2025-02', 'cheque'],
    ['2025-03', 'especes'],
  ]) {
    await server.call('upsert_loyer', {
      form: {
        locataire_id: durand,
        mois,
        montant_locataire: 1200,
        montant_caf: 0,
        paiement_date: `${mois}-05`,
        paiement_moyen: moyen,
        commentaire: 'Reçu en main propre',
      },
    });
    await server.call('generate_quittance', { locataireId: durand, mois });
  }
});

afterAll(() => app?.close());

async function openDurand() {
  await openPage(page, 'Corbeille');
  await openPage(page, 'Locataires');
  await page.locator(`tr[data-tenant-id="${durand}"]`).click();
  await page.getByTestId('tenant-name').getByText('Durand Claire').waitFor();
}

describe('tenant tabs', () => {
  it('names the payment method as the rent entry form does, in the Paiements and Historique tabs', async () => {
    await page.setViewportSize(WIDE);
    await openDurand();
    await page.getByRole('tab', { name: 'Paiements' }).click();
    const methods = page.locator('[data-testid=tab-paiements] tbody tr td:nth-child(7)');
    await methods.first().waitFor();
    expect(await methods.allTextContents()).toEqual(['Prélèvement', 'Chèque', 'Espèces']);

    await page.getByRole('tab', { name: 'Historique' }).click();
    await page.getByText('2025-01 • 1200.00 € • Prélèvement').waitFor();
    await page.getByText('2025-02 • 1200.00 € • Chèque').waitFor();
    expect(await page.getByText(/prelevement/i).count()).toBe(0);
  });

  for (const size of [WIDE, NARROW]) {
    it(`keeps the tab strip and the Paiements table within the card at ${size.width} px`, async () => {
      await page.setViewportSize(size);
      await openDurand();
      await page.getByRole('tab', { name: 'Paiements' }).click();
      const table = page.locator('[data-testid=tab-paiements] table');
      await table.locator('tbody tr').first().waitFor();
      // The strip scrolls sideways only when its tabs do not fit, never up and down.
      const strip = await page.getByRole('tablist').evaluate((el) => [el.scrollHeight, el.clientHeight]);
      expect(strip[0]).toBe(strip[1]);
      // Every column, "Quittance" the last, shows in full without scrolling the table.
      const frame = await table.evaluate((el) => [el.parentElement!.scrollWidth, el.parentElement!.clientWidth]);
      expect(frame[0]).toBeLessThanOrEqual(frame[1]);
      const last = await table.locator('thead th').last();
      expect(await last.textContent()).toBe('Quittance');
      await dismissNotifications(page);
      await snapshot(page, `tenant-paiements-${size.width}`);
      await page.getByRole('tab', { name: 'Historique' }).click();
      await snapshot(page, `tenant-historique-${size.width}`);
    });
  }
});

describe('a row chosen in a narrow window', () => {
  const cases = [
    { label: 'Locataires', row: 'Zeller 11' },
    { label: 'Lots', row: 'L12' },
    { label: 'Immeubles', row: 'Résidence 12' },
  ];
  // The card under (or beside) the list: its chosen record, its form or its invitation.
  const detailTop = () =>
    page.locator('.tenants-layout > :nth-child(2)').evaluate((el) => el.getBoundingClientRect().top);
  const scrolled = () => page.getByTestId('page-content').evaluate((el) => el.scrollTop);

  for (const { label, row } of cases) {
    it(`${label}: brings the detail under the list into sight`, async () => {
      await page.setViewportSize(NARROW);
      await openPage(page, 'Corbeille');
      await openPage(page, label);
      await page.locator('tr', { hasText: row }).waitFor();
      expect(await detailTop()).toBeGreaterThan(NARROW.height);
      await page.locator('tr', { hasText: row }).click();
      await page.waitForFunction((height) => {
        const top = document.querySelector('.tenants-layout > :nth-child(2)')?.getBoundingClientRect().top;
        return top !== undefined && top >= 0 && top < height / 3;
      }, NARROW.height);
      await snapshot(page, `${label.toLowerCase()}-narrow-chosen`);
    });
  }

  it('leaves the wide window where it is', async () => {
    await page.setViewportSize(WIDE);
    await openPage(page, 'Corbeille');
    await openPage(page, 'Lots');
    await page.locator('tr', { hasText: 'L02' }).click();
    await page.getByTestId('lot-detail').getByText('Caractéristiques').waitFor();
    await page.waitForTimeout(400);
    expect(await scrolled()).toBe(0);
    await snapshot(page, 'lots-wide-chosen');
  });
});
