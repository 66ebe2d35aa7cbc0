import type { Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { BankStatementImport } from '../api';
import { acceptDialogs, dismissNotifications, openApp, openPage, type App } from './app';
import { bankPage, spaces } from './bankPage';
import { snapshot, type Server } from './harness';

let server: Server;
let page: Page;
let app: App;

beforeAll(async () => {
  app = await openApp({ onDialog: acceptDialogs });
  ({ server, page } = app);
  await openPage(page, 'Import bancaire');
});

afterAll(() => app?.close());

const { alert, importCard, operations } = bankPage(() => page);

async function choose(name: string, content: Buffer) {
  await page.getByTestId('bank-file').setInputFiles({ name, mimeType: 'application/octet-stream', buffer: content });
  await page.getByText(`Format detecte: `).filter({ hasText: name }).waitFor();
}

async function importStatement() {
  await dismissNotifications(page);
  await importCard().getByRole('button', { name: 'Importer le releve' }).click();
  await alert('Import termine').first().waitFor();
}

/** The table's rows as "date|label|reference|amount|state" (the actions left out), as shown in a wide window. */
async function tableRows(): Promise<string[]> {
  const rows = operations().locator('tbody tr');
  const texts = await rows.evaluateAll((trs) => {
    // The text a person sees: what a narrow window alone shows (the reference under the label) is left out.
    const shown = (cell: Element) =>
      Array.from(cell.querySelectorAll('*'))
        .filter((el) => !el.checkVisibility())
        .reduce((text, hidden) => text.replace(hidden.textContent ?? '', ''), cell.textContent ?? '');
    return trs.map((tr) => Array.from(tr.querySelectorAll('td')).slice(0, 5).map(shown));
  });
  return texts.map((cells) => spaces(cells.join('|')));
}

// A bank's windows-1252 export: accents in one byte each, a quoted amount with its
// thousands blank and "€" (byte 0x80).
const latin1Csv = Buffer.from(
  'Date;Libellé;Référence;Montant\r\n' +
    '05/03/2024;"PRLV ASSURANCE; PNO";;"-42,50"\r\n' +
    '06/03/2024;VIR LOYER MARS;R1;"1 234,56 \x80"\r\n',
  'latin1',
);

const ofx = Buffer.from(
  [
    'OFXHEADER:100',
    '<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>',
    '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20240310120000[+1:CET]<TRNAMT>-80.10<FITID>F-1<NAME>EDF &amp; GDF',
    '<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20240311<TRNAMT>650.00<FITID>F-2<MEMO>VIR DURAND',
    '</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>',
  ].join('\r\n'),
);

const qif = Buffer.from(
  [
    '!Type:Bank',
    'D12/03/2024',
    'T-1,234.56',
    'PTRAVAUX TOITURE',
    'N77',
    '^',
    'D13/03/2024',
    'Tabc',
    'PILLISIBLE',
    '^',
  ].join('\n'),
);

describe('bank page', () => {
  it('starts empty', async () => {
    await operations().getByText('Aucune transaction importee').waitFor();
    await snapshot(page, 'banque-empty');
  });

  it('reads a Latin-1 CSV with quoted cells and imports it', async () => {
    await choose('releve.csv', latin1Csv);
    expect(await importCard().getByText('Format detecte: ').textContent()).toBe('Format detecte: CSV - releve.csv');
    await importCard().getByText('Previsualisation sur 2 ligne(s) avec mapping configurable.').waitFor();
    const preview = importCard().getByTestId('bank-preview-table');
    expect(await preview.locator('th').allTextContents()).toEqual(['Date', 'Libellé', 'Référence', 'Montant']);
    expect(await preview.locator('tbody tr').first().locator('td').allTextContents()).toEqual([
      '05/03/2024',
      'PRLV ASSURANCE; PNO',
      '',
      '-42,50',
    ]);
    expect(await importCard().getByLabel('Montant').inputValue()).toBe('Montant');
    expect(spaces(await importCard().getByTestId('bank-summary').textContent())).toBe(
      '2 ligne(s) detectee(s) - Total: 1 192,06 €',
    );
    await snapshot(page, 'banque-preview');

    await importStatement();
    await alert('Import termine', '2 ligne(s) importee(s), 0 doublon(s) detecte(s).').waitFor();
    expect(await tableRows()).toEqual([
      '06/03/2024|VIR LOYER MARS|R1|1 234,56 €|A verifier',
      '05/03/2024|PRLV ASSURANCE, PNO||-42,50 €|A verifier',
    ]);
    expect(spaces(await operations().getByTestId('bank-transactions-summary').textContent())).toBe(
      '2 transaction(s) - 1 192,06 €',
    );
    await operations().scrollIntoViewIfNeeded();
    await snapshot(page, 'banque-imported');
  });

  it('the same file again stores only duplicates', async () => {
    await importStatement();
    await alert('Import termine', '0 ligne(s) importee(s), 2 doublon(s) detecte(s).').waitFor();
    await operations().getByText('Aucune transaction importee').waitFor();
    const choice = operations().getByRole('combobox', { name: 'Import' });
    expect(await choice.locator('option').allTextContents()).toEqual([
      '#2 — manual_csv (0 lignes)',
      '#1 — manual_csv (2 lignes)',
    ]);
  });

  it('reads an OFX file and a QIF file, naming the refused line', async () => {
    await choose('releve.ofx', ofx);
    await importStatement();
    await alert('Import termine', '2 ligne(s) importee(s), 0 doublon(s) detecte(s).').waitFor();
    expect(await tableRows()).toEqual([
      '2024-03-11|VIR DURAND|F-2|650,00 €|A verifier',
      '2024-03-10|EDF & GDF|F-1|-80,10 €|A verifier',
    ]);

    await choose('export.qif', qif);
    expect(spaces(await importCard().getByTestId('bank-summary').textContent())).toBe(
      '1 ligne(s) detectee(s) - Total: -1 234,56 €',
    );
    expect(await importCard().getByTestId('bank-left-out').textContent()).toBe(
      'Ligne 2 ignorée : montant impossible (abc).',
    );
    await importStatement();
    await alert(
      'Import termine',
      '1 ligne(s) importee(s), 0 doublon(s) detecte(s), 1 ligne(s) rejetee(s) (lignes 2).',
    ).waitFor();
    expect(await tableRows()).toEqual(['12/03/2024|TRAVAUX TOITURE|77|-1 234,56 €|A verifier']);
    const imports = await server.call<BankStatementImport[]>('list_bank_imports');
    expect(imports.map((i) => `${i.id}:${i.row_count}`)).toEqual(['4:1', '3:2', '2:0', '1:2']);
  });

  it('the import choice shows another import', async () => {
    await operations().getByRole('combobox', { name: 'Import' }).selectOption('1');
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid=bank-transactions] tbody tr').length === 2,
    );
    expect((await tableRows())[0]).toBe('06/03/2024|VIR LOYER MARS|R1|1 234,56 €|A verifier');
    await snapshot(page, 'banque-choice');
  });

  it('opening the page again selects the newest import', async () => {
    await openPage(page, 'Corbeille');
    await openPage(page, 'Import bancaire');
    await page.waitForFunction(
      () => document.querySelectorAll('[data-testid=bank-transactions] tbody tr').length === 1,
    );
    expect(await operations().getByRole('combobox', { name: 'Import' }).inputValue()).toBe('4');
  });

  it('"Tout effacer" is refused while a transaction paid a rent month', async () => {
    server.sql(
      "INSERT INTO owner (id, name) VALUES (90, 'SCI Banque'); " +
        "INSERT INTO locataire (id, nom, owner_id) VALUES (90, 'Durand', 90); " +
        "INSERT INTO loyer_mensuel (id, locataire_id, mois, owner_id) VALUES (90, 90, '2024-03', 90); " +
        "INSERT INTO payment_match (bank_txn_id, loyer_id, status) VALUES (1, 90, 'validated');",
    );
    await dismissNotifications(page);
    await operations().getByRole('button', { name: 'Tout effacer' }).click();
    await alert(
      'Erreur',
      'Effacement refusé : des paiements de loyer ont été enregistrés depuis ces transactions.',
    ).waitFor();
    expect(await tableRows()).toHaveLength(1);
    expect(server.sql('SELECT COUNT(*) FROM bank_txn')).toBe('5');
    server.sql('DELETE FROM payment_match');
  });

  it('"Tout effacer" clears every import', async () => {
    await dismissNotifications(page);
    await operations().getByRole('button', { name: 'Tout effacer' }).click();
    await alert('Reinitialisation', 'Toutes les transactions bancaires ont ete supprimees.').waitFor();
    await operations().getByText('Aucune transaction importee').waitFor();
    expect(await operations().getByRole('combobox', { name: 'Import' }).count()).toBe(0);
    expect(server.sql('SELECT COUNT(*) FROM bank_txn')).toBe('0');
    expect(server.sql('SELECT COUNT(*) FROM bank_account')).toBe('1');
  });
});
