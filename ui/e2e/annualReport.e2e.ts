import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { existsSync, readFileSync } from 'node:fs';
import { basename, dirname, join } from 'node:path';
import type { Page } from 'playwright-core';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { snapshot, type Server } from './harness';
import { addTenant } from './records';

let server: Server;
let page: Page;
let app: App;

const YEAR = 2024;
const MONTHS = ['2024-01', '2024-02', '2024-03'];

beforeAll(async () => {
  app = await openApp();
  ({ server, page } = app);
  const tenant = await addTenant(server, { nom: 'Durand', loyer: 650, charges: 45 });
  for (const mois of MONTHS) {
    await server.call('upsert_loyer', {
      form: {
        locataire_id: tenant,
        mois,
        montant_locataire: 595,
        montant_caf: 100,
        paiement_date: `${mois}-05`,
        paiement_moyen: 'virement',
        commentaire: null,
      },
    });
  }
  await openPage(page, 'Configuration');
  await page.locator('[data-testid=configuration-page][data-loaded=true]').waitFor();
});

afterAll(() => app?.close());

const input = (name: string) => page.locator(`[data-testid=configuration-page] [name="${name}"]`);
const card = () =>
  page.locator('section').filter({ has: page.getByRole('heading', { name: 'Relevé annuel (CSV / PDF / Excel)' }) });
const exportButton = (format: string) => card().getByRole('button', { name: `Exporter ${format}`, exact: true });
const lastExport = () => page.getByTestId('last-annual-report');

/** Presses an export button and answers the path its notification and "Dernier export" show. */
async function exportAs(format: 'CSV' | 'PDF' | 'Excel'): Promise<string> {
  await dismissNotifications(page);
  const before = (await lastExport().count()) > 0 ? await lastExport().textContent() : null;
  await exportButton(format).click();
  await alertWith(page, `Relevé annuel exporté (${format})`).waitFor();
  await page.waitForFunction((previous) => {
    const shown = document.querySelector('[data-testid=last-annual-report]')?.textContent ?? null;
    return shown !== null && shown !== previous;
  }, before);
  const shown = (await lastExport().textContent()) ?? '';
  expect(shown.startsWith('Dernier export : ')).toBe(true);
  return shown.slice('Dernier export : '.length);
}

const reportsFolder = async () => join(await server.call<string>('get_effective_document_storage_path'), 'reports');

describe('annual statement on the configuration page', () => {
  it('shows its fields with the current year and the stored report folder', async () => {
    expect(
      await card().getByText('Exporte un relevé annuel des flux locatifs aux formats CSV, PDF et Excel.').count(),
    ).toBe(1);
    expect(await input('annualReportYear').inputValue()).toBe(String(new Date().getFullYear()));
    expect(await input('annualReportYear').getAttribute('min')).toBe('2000');
    expect(await input('annualReportYear').getAttribute('max')).toBe('2100');
    expect(await input('reportFolder').inputValue()).toBe('');
    expect(await input('reportFolder').getAttribute('placeholder')).toBe('Ex: D:\\\\Exports');
    expect(await card().getByText("Dossier d'export (optionnel)").count()).toBe(1);
    expect(await exportButton('CSV').getAttribute('class')).toContain('btn-primary');
    expect(await exportButton('PDF').getAttribute('class')).toContain('btn-secondary');
    expect(await exportButton('Excel').getAttribute('class')).toContain('btn-secondary');
    expect(await lastExport().count()).toBe(0);
    await card().scrollIntoViewIfNeeded();
    await snapshot(page, 'annual-report-fresh');
  });

  it('exports CSV, PDF and Excel of a year into the folder given', async () => {
    const folder = join(server.home, 'Relevés annuels');
    await input('annualReportYear').fill(String(YEAR));
    await input('reportFolder').fill(`  ${folder}  `);

    const csv = await exportAs('CSV');
    expect(dirname(csv)).toBe(folder);
    expect(basename(csv)).toMatch(/^releve_annuel_2024_\d{8}_\d{6}\.csv$/);
    const lines = readFileSync(csv, 'utf8').split('\n');
    expect(lines.slice(0, 3)).toEqual([
      'Releve annuel Fenwara;2024',
      '',
      'Mois;Loyers encaisses;Charges recuperees estimees;Depenses mensuelles;Total percu;Reste a charge',
    ]);
    expect(lines.slice(3, 6).map((line) => line.split(';').slice(0, 3).join(';'))).toEqual(
      MONTHS.map((mois) => `${mois};695,00;45,00`),
    );
    expect(lines[6]).toBe('');
    expect(lines[7]).toMatch(/^TOTAL;2085,00;135,00;/);

    const pdf = await exportAs('PDF');
    expect(await lastExport().textContent()).toBe(`Dernier export : ${pdf}`);
    expect(dirname(pdf)).toBe(folder);
    expect(basename(pdf)).toMatch(/^releve_annuel_2024_\d{8}_\d{6}\.pdf$/);
    expect(readFileSync(pdf).subarray(0, 5).toString()).toBe('%PDF-');

    const excel = await exportAs('Excel');
    expect(basename(excel)).toMatch(/^releve_annuel_2024_\d{8}_\d{6}\.xlsx$/);
    expect(readFileSync(excel).subarray(0, 2).toString()).toBe('PK');
    expect(existsSync(csv)).toBe(true);
    await snapshot(page, 'annual-report');
  });

  it('puts the chosen folder in the field, and empties it with "Par défaut"', async () => {
    const chosen = join(server.home, 'Choisi');
    await page.route('**/invoke/select_folder', (route) =>
      route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(chosen) }),
    );
    await card().getByRole('button', { name: 'Choisir…' }).click();
    await page.waitForFunction(
      (path) => (document.querySelector('[name="reportFolder"]') as HTMLInputElement)?.value === path,
      chosen,
    );
    await page.unroute('**/invoke/select_folder');

    // A dialog that fails shows its text and leaves the field as it was.
    await page.route('**/invoke/select_folder', (route) =>
      route.fulfill({ status: 500, body: 'Dialogue indisponible' }),
    );
    await card().getByRole('button', { name: 'Choisir…' }).click();
    await alertWith(page, 'Dialogue indisponible').waitFor();
    expect(await input('reportFolder').inputValue()).toBe(chosen);
    await page.unroute('**/invoke/select_folder');

    await card().getByRole('button', { name: 'Par défaut' }).click();
    await expect.poll(() => input('reportFolder').inputValue()).toBe('');
    const excel = await exportAs('Excel');
    expect(dirname(excel)).toBe(await reportsFolder());
    expect(basename(excel)).toMatch(/^releve_annuel_2024_\d{8}_\d{6}\.xlsx$/);
    expect(existsSync(chosen)).toBe(false);

    const pdf = await exportAs('PDF');
    expect(dirname(pdf)).toBe(await reportsFolder());
    expect(await lastExport().textContent()).toBe(`Dernier export : ${pdf}`);
  });

  it('exports the current year when the year field is emptied', async () => {
    await input('annualReportYear').fill('');
    const year = new Date().getFullYear();
    const csv = await exportAs('CSV');
    expect(basename(csv).startsWith(`releve_annuel_${year}_`)).toBe(true);
    expect(readFileSync(csv, 'utf8')).toBe(
      `Releve annuel Fenwara;${year}\n\n` +
        'Mois;Loyers encaisses;Charges recuperees estimees;Depenses mensuelles;Total percu;Reste a charge\n' +
        '\nTOTAL;0,00;0,00;0,00;0,00;0,00\n',
    );
  });

  it('sends a year outside the field bounds as typed, and a folder of blanks as none', async () => {
    await input('annualReportYear').fill('1999');
    await input('reportFolder').fill('   ');
    const csv = await exportAs('CSV');
    expect(dirname(csv)).toBe(await reportsFolder());
    expect(basename(csv)).toMatch(/^releve_annuel_1999_\d{8}_\d{6}\.csv$/);
    expect(readFileSync(csv, 'utf8').startsWith('Releve annuel Fenwara;1999\n')).toBe(true);
    await input('reportFolder').fill('');
    await input('annualReportYear').fill('');
  });

  it('keeps the buttons active while an export runs', async () => {
    let release!: () => void;
    const held = new Promise<void>((done) => (release = done));
    await page.route('**/invoke/export_annual_report_excel', async (route) => {
      await held;
      await route.continue();
    });
    await dismissNotifications(page);
    await exportButton('Excel').click();
    for (const format of ['CSV', 'PDF', 'Excel']) expect(await exportButton(format).isEnabled()).toBe(true);
    release();
    await alertWith(page, 'Relevé annuel exporté (Excel)').waitFor();
    await page.unroute('**/invoke/export_annual_report_excel');
  });

  it('shows the error of a relative folder and keeps the last export', async () => {
    const shown = await lastExport().textContent();
    await input('annualReportYear').fill(String(YEAR));
    await input('reportFolder').fill('relatif/exports');
    await dismissNotifications(page);
    await exportButton('PDF').click();
    await alertWith(page, "Le dossier d'export doit être un chemin absolu.").waitFor();
    expect(await lastExport().textContent()).toBe(shown);
    expect(existsSync('relatif')).toBe(false);
    await snapshot(page, 'annual-report-error');
  });

  it('stores the folder typed here as the default report folder, none after "Par défaut"', async () => {
    const folder = join(server.home, 'Relevés');
    await input('reportFolder').fill(folder);
    await page.getByRole('button', { name: 'Enregistrer configuration' }).first().click();
    await alertWith(page, 'Configuration enregistrée').waitFor();
    expect(await server.call('get_ui_paths_config')).toMatchObject({ report_dir: folder });

    await openPage(page, 'Corbeille');
    await openPage(page, 'Configuration');
    await page.locator('[data-testid=configuration-page][data-loaded=true]').waitFor();
    expect(await input('reportFolder').inputValue()).toBe(folder);
    expect(await lastExport().count()).toBe(0);

    await card().getByRole('button', { name: 'Par défaut' }).click();
    await dismissNotifications(page);
    await page.getByRole('button', { name: 'Enregistrer configuration' }).first().click();
    await alertWith(page, 'Configuration enregistrée').waitFor();
    expect(await server.call('get_ui_paths_config')).toMatchObject({ report_dir: null });
  });
});
