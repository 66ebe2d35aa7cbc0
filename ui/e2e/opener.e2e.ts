// A file the desktop cannot open: the page says so in French instead of nothing. The server runs
// with a stand-in for xdg-open first on its PATH, which writes down what it was asked and answers
// as the test says (3: no program for it, as on a machine without a desktop), so that nothing real opens.
import { chmodSync, existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { Quittance } from '../api';
import { emptyTravauxForm } from '../pages/travaux/worksModel';
import { alertWith, dismissNotifications, openApp, openPage, type App } from './app';
import { addBuilding, addTenant, saveLandlord } from './records';

const bin = mkdtempSync(join(tmpdir(), 'fenwara-opener-'));
const asked = join(bin, 'asked.txt');
const status = join(bin, 'status');

let app: App;
let page: Page;
let receipt: Quittance;
let work = 0;

/** How the stand-in ends its next runs; forgets what it was asked. */
function desktopAnswers(code: number) {
  rmSync(asked, { force: true });
  writeFileSync(status, String(code));
}

beforeAll(async () => {
  writeFileSync(
    join(bin, 'xdg-open'),
    `#!/bin/sh\ncode=$(cat '${status}')\nprintf '%s' "$1" > '${asked}'\n` +
      `[ "$code" = 0 ] || echo "xdg-open: no method available for opening '$1'" >&2\nexit "$code"\n`,
  );
  chmodSync(join(bin, 'xdg-open'), 0o755);
  desktopAnswers(3);
  app = await openApp({
    wrap: (command, args) => ['/usr/bin/env', [`PATH=${bin}:${process.env.PATH}`, command, ...args]],
  });
  page = app.page;
  const { server } = app;

  await saveLandlord(server);
  const tenant = await addTenant(server, { nom: 'Élodie Durand', loyer: 650, charges: 45.5 });
  await server.call('upsert_loyer', {
    form: {
      locataire_id: tenant,
      mois: '2026-02',
      montant_locataire: 695.5,
      montant_caf: 0,
      paiement_date: '2026-02-05',
      paiement_moyen: 'virement',
      commentaire: null,
    },
  });
  await server.call('generate_quittance', { locataireId: tenant, mois: '2026-02' });
  [receipt] = await server.call<Quittance[]>('list_quittances', { locataireId: null, annee: null });

  const building = await addBuilding(server, { nom: 'Les Tilleuls' });
  work = await server.call<number>('save_travaux', { form: { ...emptyTravauxForm(building), titre: 'Toiture' } });
  const quote = join(server.home, 'devis.pdf');
  writeFileSync(quote, '%PDF-1.4 devis\n');
  await server.call('add_work_document', {
    workId: work,
    documentType: 'devis',
    sourceFilePath: quote,
    originalFilename: 'devis.pdf',
    expirationDate: null,
    comment: null,
  });
});

afterAll(async () => {
  await app?.close();
  rmSync(bin, { recursive: true, force: true });
});

const noProgram = (name: string) => `Impossible d'ouvrir « ${name} » : aucun programme de ce système ne sait l'ouvrir.`;

describe('opening a file the desktop cannot open', () => {
  it('the receipts page: "PDF" shows why the receipt did not open, and nothing once it does', async () => {
    await openPage(page, 'Quittances');
    const pdf = page.locator(`tr[data-quittance-id="${receipt.id}"]`).getByRole('button', { name: 'PDF' });
    const name = receipt.pdf_path!.split('/').at(-1)!;

    await pdf.click();
    await alertWith(page, noProgram(name)).waitFor();
    expect(readFileSync(asked, 'utf8')).toBe(receipt.pdf_path);
    await dismissNotifications(page);

    desktopAnswers(0);
    await pdf.click();
    await expect.poll(() => existsSync(asked)).toBe(true);
    expect(readFileSync(asked, 'utf8')).toBe(receipt.pdf_path);
    // Calls answer in turn: once a failing one has answered, the one before it has too, without an error.
    desktopAnswers(3);
    await pdf.click();
    await alertWith(page, noProgram(name)).waitFor();
    expect(await page.getByRole('alert').count()).toBe(1);
    await dismissNotifications(page);
  });

  it('the works page: "Ouvrir" of an attached document says the same', async () => {
    await openPage(page, 'Travaux');
    await page.locator(`tr[data-travaux-id="${work}"]`).getByTitle('Détail').click();
    const detail = page.getByTestId('travaux-detail');
    await detail.getByText('Détail chantier: Toiture').waitFor();
    await detail.getByTestId('detail-documents').getByRole('button', { name: 'Ouvrir' }).click();
    const error = alertWith(page, "Impossible d'ouvrir « ");
    await error.waitFor();
    expect(await error.textContent()).toContain("devis.pdf » : aucun programme de ce système ne sait l'ouvrir.");
    expect(readFileSync(asked, 'utf8')).toMatch(/devis\.pdf$/);
  });
});
