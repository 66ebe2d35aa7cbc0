import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { emptyTravauxForm } from '../pages/travaux/worksModel';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import type { Server } from './harness';
import { addBuilding, addTenant } from './records';

let server: Server;
let page: Page;
let app: App;

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
});

afterAll(() => app?.close());

const blanks = (text: string | null) => (text ?? '').replace(/\s+/g, ' ').trim();
const rows = () => page.getByTestId('cashflow-row');
const cells = async (row: Locator) => (await row.locator('td').allTextContents()).map(blanks);

/** The month `offset` months after the current one, as the table writes it. */
function monthCell(offset: number): string {
  const now = new Date();
  const label = new Intl.DateTimeFormat('fr-FR', { month: 'long', year: 'numeric' }).format(
    new Date(now.getFullYear(), now.getMonth() + offset, 1),
  );
  return label.charAt(0).toUpperCase() + label.slice(1);
}

/** The whole page in one tall picture, to look at against what it should show. */
async function shoot(path: string) {
  await page.setViewportSize({ width: 1440, height: 2000 });
  await page.waitForTimeout(600);
  await page.screenshot({ path });
  await page.setViewportSize({ width: 1440, height: 900 });
}

/** The count of drawn pixels of a canvas. */
const drawn = (canvas: Locator) =>
  canvas.evaluate((node) => {
    const element = node as HTMLCanvasElement;
    const pixels = element.getContext('2d')?.getImageData(0, 0, element.width, element.height).data ?? [];
    let painted = 0;
    for (let i = 3; i < pixels.length; i += 4) if (pixels[i] > 0) painted += 1;
    return painted;
  });

describe('cash-flow and simulator pages', () => {
  it('projects the rents due this month against a twelfth of the unfinished works', async () => {
    const tenant = await addTenant(server, { nom: 'Durand', loyer: 620, charges: 30 });
    const now = new Date();
    const mois = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}`;
    await server.call('upsert_loyer', {
      form: {
        locataire_id: tenant,
        mois,
        montant_locataire: 0,
        montant_caf: 0,
        paiement_date: null,
        paiement_moyen: null,
        commentaire: '',
      },
    });
    const building = await addBuilding(server, { nom: 'Les Tilleuls' });
    await server.call('save_travaux', {
      form: { ...emptyTravauxForm(building), titre: 'Toiture', cout_prevu: 9600, statut: 'en_cours' },
    });

    await openPage(page, 'Trésorerie');
    await expect.poll(() => rows().count()).toBe(12);
    expect(await cells(rows().first())).toEqual([monthCell(0), '650,00 €', '800,00 €', '-150,00 €', '-150,00 €']);
    expect(await cells(rows().nth(11))).toEqual([monthCell(11), '650,00 €', '800,00 €', '-150,00 €', '-1 800,00 €']);
    expect(blanks(await page.getByTestId('card-inflow').textContent())).toBe('Total entrant7 800,00 €sur 12 mois');
    expect(blanks(await page.getByTestId('card-net').textContent())).toBe(
      'Résultat net cumulé-1 800,00 €moyenne: -150,00 € / mois',
    );
    expect(blanks(await page.getByTestId('card-months').textContent())).toBe(
      'Mois positifs / négatifs0 / 12sur 12 mois',
    );
    await expect
      .poll(() => page.getByTestId('exports-disabled').textContent())
      .toBe('Les exports PDF/Excel de cette vue sont temporairement désactivés.');

    const horizon = page.locator('input[name=horizon]');
    await horizon.fill('30');
    expect(await horizon.inputValue()).toBe('24');
    expect(await rows().count()).toBe(12);
    await page.getByRole('button', { name: 'Générer projection' }).click();
    await expect.poll(() => rows().count()).toBe(24);
    expect(await cells(rows().nth(23))).toEqual([monthCell(23), '650,00 €', '800,00 €', '-150,00 €', '-3 600,00 €']);

    const cumulative = page.getByTestId('chart-cumulative');
    const monthly = page.getByTestId('chart-monthly');
    expect(await cumulative.getAttribute('data-points')).toBe('24');
    expect(await monthly.getAttribute('data-points')).toBe('24,24');
    await expect.poll(() => drawn(cumulative)).toBeGreaterThan(500);
    await expect.poll(() => drawn(monthly)).toBeGreaterThan(500);
    await page.getByRole('button', { name: '12 mois' }).click();
    await page.getByRole('button', { name: 'Générer projection' }).click();
    await expect.poll(() => rows().count()).toBe(12);
    await shoot('/tmp/fenwara-tresorerie.png');
  });

  it('simulates a project, keeps the verdict while the figures change, and shows a refused price', async () => {
    await openPage(page, "Simulateur d'investissement");
    await page.getByTestId('no-result').waitFor();
    await page.getByRole('button', { name: 'Équilibré' }).click();
    // The preset shows once the page has rendered again.
    await expect.poll(() => page.locator('input[name=annualRent]').inputValue()).toBe('13 200,00');
    expect(await page.locator('input[name=purchasePrice]').inputValue()).toBe('250 000,00');
    await page.getByRole('button', { name: 'Calculer la simulation' }).click();
    const verdict = page.getByTestId('verdict');
    await verdict.waitFor();
    expect(blanks(await verdict.textContent())).toBe('Projet risqué (Rendement net: 0.68 %, Cashflow: 141,67 €/mois)');
    expect(await verdict.getAttribute('data-verdict')).toBe('red');
    expect((await page.getByTestId('kpi').allTextContents()).map(blanks)).toEqual([
      'Rendement brut5.28 %',
      'Rendement net0.68 %',
      'Cashflow mensuel141,67 €',
      'Cashflow annuel1 700,00 €',
      "Prix d'achat250 000,00 €",
    ]);
    const pie = page.getByTestId('chart-pie');
    expect(blanks(await pie.getAttribute('data-labels'))).toBe(
      'Revenus bruts: 13 200,00 €|Charges: 2 500,00 €|Fiscalité: 1 400,00 €|Coût crédit: 7 600,00 €',
    );
    await expect.poll(() => drawn(pie)).toBeGreaterThan(500);
    const years = page.getByTestId('chart-twenty-years');
    expect(await years.getAttribute('data-labels')).toBe(Array.from({ length: 21 }, (_, k) => String(k)).join('|'));
    await expect.poll(() => drawn(years)).toBeGreaterThan(500);
    await shoot('/tmp/fenwara-simulation.png');

    await page.locator('input[name=annualRent]').fill('20000');
    const balance = page.getByTestId('yearly-balance');
    await expect
      .poll(async () => blanks(await balance.innerText()))
      .toBe('Dépenses annuelles totales: 11 500,00 € Revenu net hors fiscalité/crédit: 17 500,00 €');
    await expect
      .poll(async () => blanks(await pie.getAttribute('data-labels')))
      .toContain('Revenus bruts: 20 000,00 €');
    expect(blanks(await verdict.textContent())).toBe('Projet risqué (Rendement net: 0.68 %, Cashflow: 141,67 €/mois)');

    await page.locator('input[name=purchasePrice]').fill('0');
    await page.getByRole('button', { name: 'Calculer la simulation' }).click();
    await alertWith(page, "Le prix d'acquisition doit etre positif.").waitFor();
    expect(blanks(await verdict.textContent())).toBe('Projet risqué (Rendement net: 0.68 %, Cashflow: 141,67 €/mois)');
    await dismissNotifications(page);

    await page.locator('input[name=annualTax]').fill('12a');
    await page.getByRole('button', { name: 'Calculer la simulation' }).click();
    await alertWith(page, "« Fiscalité annuelle (€) » n'est pas un nombre.").waitFor();
    await dismissNotifications(page);
  });
});
