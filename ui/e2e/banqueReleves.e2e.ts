// Two statement files laid out as banks export them, imported and matched
// through the page: one below lines about the account, in windows-1252 with a
// Débit/Crédit pair, and one of three columns, without reference, in UTF-8.
// Then a broken file: its impossible dates and amounts are named and left out.

import { readFileSync } from 'node:fs';
import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { acceptDialogs, dismissNotifications, openApp, openPage, type App } from './app';
import { bankPage, spaces } from './bankPage';
import { snapshot, type Server } from './harness';
import { addBuilding, addLot, addTenant } from './records';

let server: Server;
let page: Page;
let app: App;

beforeAll(async () => {
  app = await openApp({ onDialog: acceptDialogs });
  ({ server, page } = app);
  const building = await addBuilding(server, { nom: 'Les Tilleuls' });
  const tenants: [string, string, number, number][] = [
    ['A1', 'Jean Dupont', 650, 50],
    ['A2', 'Claire Leroy', 480, 20],
    ['B1', 'Paul Bernard', 600, 0],
  ];
  for (const [lot, nom, loyer, charges] of tenants) {
    const lotId = await addLot(server, { immeuble_id: building, reference_code: lot, surface: 40 });
    const tenant = await addTenant(server, { nom, lot_id: lotId, loyer, charges });
    await server.call('upsert_loyer', {
      form: {
        locataire_id: tenant,
        mois: '2026-03',
        montant_locataire: 0,
        montant_caf: 0,
        paiement_date: null,
        paiement_moyen: null,
        commentaire: null,
      },
    });
  }
  await openPage(page, 'Import bancaire');
});

afterAll(() => app?.close());

const { alert, importCard, operations } = bankPage(() => page);

async function choose(name: string) {
  const buffer = readFileSync(new URL(`../test/fixtures/releves/${name}`, import.meta.url));
  await page.getByTestId('bank-file').setInputFiles({ name, mimeType: 'text/csv', buffer });
  await importCard().getByText('Format detecte: ').filter({ hasText: name }).waitFor();
}

async function importAndMatch(imported: string, matched: string) {
  await dismissNotifications(page);
  await importCard().getByRole('button', { name: 'Importer le releve' }).click();
  await alert('Import termine', imported).waitFor();
  await dismissNotifications(page);
  await operations().getByRole('button', { name: 'Rapprocher automatiquement' }).click();
  await alert('Rapprochement termine', matched).waitFor();
  await page.waitForFunction(() =>
    [...document.querySelectorAll('[data-testid=bank-transactions] tbody tr')].every(
      (tr) => !tr.textContent?.includes('A verifier'),
    ),
  );
}

/** The table's rows as "date|label|reference|amount|state". */
async function tableRows(): Promise<string[]> {
  const texts = await operations()
    .locator('tbody tr')
    .evaluateAll((trs) =>
      trs.map((tr) =>
        Array.from(tr.querySelectorAll('td'))
          .slice(0, 5)
          .map((td) => td.textContent ?? ''),
      ),
    );
  return texts.map((cells) => spaces(cells.join('|')));
}

/** What the March rent months received, by tenant. */
const marchRents = () =>
  server.sql(
    "SELECT l.nom || '|' || m.total_percu FROM loyer_mensuel m JOIN locataire l ON l.id = m.locataire_id " +
      "WHERE m.mois = '2026-03' ORDER BY l.nom",
  );

describe('statement files as banks export them', () => {
  it('reads a windows-1252 file below lines about the account, then imports and matches it', async () => {
    await choose('titre-debit-credit-cp1252.csv');
    expect(await importCard().getByTestId('bank-skipped-lines').textContent()).toBe(
      "5 ligne(s) ignorée(s) avant l'en-tête des colonnes.",
    );
    const preview = importCard().getByTestId('bank-preview-table');
    expect(await preview.locator('th').allTextContents()).toEqual([
      'Date',
      'Libellé',
      'Débit Euros',
      'Crédit Euros',
      '',
    ]);
    const reference = importCard().getByLabel('Reference');
    expect(await reference.inputValue()).toBe('(aucune)');
    expect(await reference.locator('option').allTextContents()).toEqual([
      '(aucune)',
      'Date',
      'Libellé',
      'Débit Euros',
      'Crédit Euros',
      '',
    ]);
    expect(await importCard().getByLabel('Montant').inputValue()).toBe('Credit - Debit');
    expect(spaces(await importCard().getByTestId('bank-summary').textContent())).toBe(
      '5 ligne(s) detectee(s) - Total: -266,40 €',
    );
    await snapshot(page, 'banque-releve-titre');

    await importAndMatch('5 ligne(s) importee(s), 0 doublon(s) detecte(s).', '4 transaction(s) traitee(s).');
    // Newest stored first: the file's last line comes first.
    expect(await tableRows()).toEqual([
      '02/03/2026|PRLV SEPA TAXE FONCIERE DGFIP 2026||-1 234,00 €|Charge detectee',
      '03/03/2026|CARTE X1234 02/03 BRICO DEPOT||-89,90 €|Non reconnu',
      '10/03/2026|VIR SEPA RECU /DE CLAIRE LEROY /MOTIF LOYER MARS||500,00 €|Loyer paye',
      '13/03/2026|VIR SEPA RECU /DE PAUL BERNARD /MOTIF LOYER MARS 2026||600,00 €|Loyer paye',
      '16/03/2026|PRLV SEPA ASSURANCE PNO ECH 03/2026 CONTRAT 778899||-42,50 €|Charge detectee',
    ]);
    expect(marchRents()).toBe('Claire Leroy|500.0\nJean Dupont|0.0\nPaul Bernard|600.0');
  });

  it('reads a file of three columns without reference, then imports and matches it', async () => {
    await choose('trois-colonnes-utf8.csv');
    expect(await importCard().getByTestId('bank-skipped-lines').count()).toBe(0);
    expect(await importCard().getByLabel('Reference').inputValue()).toBe('(aucune)');
    expect(spaces(await importCard().getByTestId('bank-summary').textContent())).toBe(
      '5 ligne(s) detectee(s) - Total: 552,50 €',
    );

    // The two identical purchases are two operations: both are stored.
    await importAndMatch('5 ligne(s) importee(s), 0 doublon(s) detecte(s).', '2 transaction(s) traitee(s).');
    expect(await tableRows()).toEqual([
      '02/03/2026|FRAIS TENUE DE COMPTE||-2,00 €|Non reconnu',
      '06/03/2026|CB QUINCAILLERIE DU CENTRE||-4,80 €|Non reconnu',
      '06/03/2026|CB QUINCAILLERIE DU CENTRE||-4,80 €|Non reconnu',
      '10/03/2026|PRLV SEPA EDF FACTURE 0326||-86,40 €|Charge detectee',
      '12/03/2026|VIR SEPA DUPONT LOYER MARS||650,50 €|Paiement partiel',
    ]);
    expect(marchRents()).toBe('Claire Leroy|500.0\nJean Dupont|650.5\nPaul Bernard|600.0');
    await operations().scrollIntoViewIfNeeded();
    await snapshot(page, 'banque-releve-trois-colonnes');

    // Sent again, every line is known, the repeated purchase included.
    await dismissNotifications(page);
    await importCard().getByRole('button', { name: 'Importer le releve' }).click();
    await alert('Import termine', '0 ligne(s) importee(s), 5 doublon(s) detecte(s).').waitFor();
    expect(server.sql("SELECT COUNT(*) FROM bank_txn WHERE reference <> ''")).toBe('0');
    expect(server.sql('SELECT COUNT(*) FROM bank_txn')).toBe('10');
  });

  it('names the lines of impossible dates or amounts, leaves them out and imports the others', async () => {
    const name = 'lignes-impossibles.csv';
    const buffer = Buffer.from(
      [
        'Date;Libellé;Référence;Montant',
        '14/03/2026;VIR SEPA LOYER MARS;IMP-1;700,00',
        '31/02/2026;VIR SEPA LOYER FEVRIER;IMP-2;500,00',
        '00/00/0000;FRAIS;IMP-3;-2,00',
        '2026-13-45;PRLV EDF;IMP-4;-86,40',
        '15/03/2026;CB BRICOLAGE;IMP-5;1.234',
        '15/03/2026;CB QUINCAILLERIE;IMP-6;12,345',
        '16/03/2026;VIR INCONNU;IMP-7;1e9',
        '17/03/2026;PRLV ASSURANCE PNO;IMP-8;"-1.042,50"',
      ].join('\r\n'),
    );
    const before = server.sql("SELECT COUNT(*) FROM bank_txn WHERE reference NOT LIKE 'IMP-%'");
    await page.getByTestId('bank-file').setInputFiles({ name, mimeType: 'text/csv', buffer });
    await importCard().getByText('Format detecte: ').filter({ hasText: name }).waitFor();
    expect(await importCard().getByTestId('bank-left-out').locator('li').allTextContents()).toEqual([
      'Ligne 2 ignorée : date impossible (31/02/2026).',
      'Ligne 3 ignorée : date impossible (00/00/0000).',
      'Ligne 4 ignorée : date impossible (2026-13-45).',
      'Ligne 5 ignorée : montant impossible (1.234).',
      'Ligne 6 ignorée : montant impossible (12,345).',
      'Ligne 7 ignorée : montant impossible (1e9).',
    ]);
    // The summary counts only what is sent.
    expect(spaces(await importCard().getByTestId('bank-summary').textContent())).toBe(
      '2 ligne(s) detectee(s) - Total: -342,50 €',
    );
    await importCard().getByTestId('bank-left-out').scrollIntoViewIfNeeded();
    await snapshot(page, 'banque-releve-lignes-impossibles');

    await dismissNotifications(page);
    await importCard().getByRole('button', { name: 'Importer le releve' }).click();
    await alert(
      'Import termine',
      '2 ligne(s) importee(s), 0 doublon(s) detecte(s), 6 ligne(s) rejetee(s) (lignes 2, 3, 4, 5, 6, 7).',
    ).waitFor();
    expect(
      server.sql(
        "SELECT group_concat(txn_date || '|' || amount_cents, ' ') FROM bank_txn WHERE reference LIKE 'IMP-%'",
      ),
    ).toBe('14/03/2026|70000 17/03/2026|-104250');
    expect(server.sql("SELECT COUNT(*) FROM bank_txn WHERE reference NOT LIKE 'IMP-%'")).toBe(before);
    expect(server.sql('SELECT row_count FROM bank_statement_import ORDER BY id DESC LIMIT 1')).toBe('2');
  });
});
