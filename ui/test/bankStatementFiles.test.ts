// Statement files written as French banks lay out their CSV exports (the data
// is made up): each is read as the page reads a chosen file, and every
// operation is checked as the import would receive it.

import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import {
  amountCents,
  buildNormalisedStatement,
  CREDIT_MINUS_DEBIT,
  type ColumnMapping,
  NO_REFERENCE,
  readStatementFile,
  summariseStatement,
} from '../pages/banque/statementReaders';

type Operation = [date: string, label: string, reference: string, cents: bigint];

interface StatementFile {
  name: string;
  skippedLines: number;
  mapping: ColumnMapping;
  operations: Operation[];
}

const FILES: StatementFile[] = [
  {
    // Account lines and ";" lines above the header, Débit/Crédit pair, labels on two
    // lines inside quotes, a ";" at every line end; windows-1252, CRLF.
    name: 'titre-debit-credit-cp1252.csv',
    skippedLines: 5,
    mapping: { dateCol: 'Date', labelCol: 'Libellé', refCol: NO_REFERENCE, amountCol: CREDIT_MINUS_DEBIT },
    operations: [
      ['16/03/2026', 'PRLV SEPA ASSURANCE PNO ECH 03/2026 CONTRAT 778899', '', -4250n],
      ['13/03/2026', 'VIR SEPA RECU /DE PAUL BERNARD /MOTIF LOYER MARS 2026', '', 60000n],
      ['10/03/2026', 'VIR SEPA RECU /DE CLAIRE LEROY /MOTIF LOYER MARS', '', 50000n],
      ['03/03/2026', 'CARTE X1234 02/03 BRICO DEPOT', '', -8990n],
      ['02/03/2026', 'PRLV SEPA TAXE FONCIERE DGFIP 2026', '', -123400n],
    ],
  },
  {
    // Date, label, amount and nothing else; UTF-8, LF; two identical purchases.
    name: 'trois-colonnes-utf8.csv',
    skippedLines: 0,
    mapping: { dateCol: 'Date', labelCol: 'Libellé', refCol: NO_REFERENCE, amountCol: 'Montant' },
    operations: [
      ['12/03/2026', 'VIR SEPA DUPONT LOYER MARS', '', 65050n],
      ['10/03/2026', 'PRLV SEPA EDF FACTURE 0326', '', -8640n],
      ['06/03/2026', 'CB QUINCAILLERIE DU CENTRE', '', -480n],
      ['06/03/2026', 'CB QUINCAILLERIE DU CENTRE', '', -480n],
      ['02/03/2026', 'FRAIS TENUE DE COMPTE', '', -200n],
    ],
  },
  {
    // "Name ;value" account lines (one of them "Date ;…") and a blank line above the
    // header; amounts in euros, then francs; windows-1252, CRLF.
    name: 'titre-montant-cp1252.csv',
    skippedLines: 6,
    mapping: { dateCol: 'Date', labelCol: 'Libellé', refCol: NO_REFERENCE, amountCol: 'Montant(EUROS)' },
    operations: [
      ['16/03/2026', 'PRELEVEMENT DE SYNDIC RESIDENCE LES TILLEULS', '', -31000n],
      ['13/03/2026', 'VIREMENT DE M. BERNARD PAUL LOYER MARS', '', 60000n],
      ['04/03/2026', 'CHEQUE N° 1234567', '', -15000n],
    ],
  },
  {
    // Thirteen columns with a reference, signed Debit and Credit; UTF-8 with its
    // byte-order mark, CRLF.
    name: 'reference-debit-credit-utf8.csv',
    skippedLines: 0,
    mapping: {
      dateCol: 'Date de comptabilisation',
      labelCol: 'Libelle simplifie',
      refCol: 'Reference',
      amountCol: CREDIT_MINUS_DEBIT,
    },
    operations: [
      ['16/03/2026', 'PRLV ASSURANCE PNO', '2603160001', -4250n],
      ['14/03/2026', 'VIR JEAN DUPONT', '2603140007', 70000n],
      ['09/03/2026', 'ECHEANCE PRET', '2603090003', -102437n],
      ['01/03/2026', 'COTISATION OFFRE', '2603010001', -1200n],
    ],
  },
  {
    // Comma separated, point decimals, ISO dates, a title block without a comma
    // (so the first line alone would give ";"), a reference, quoted labels holding
    // commas and quotes, a thousands comma; UTF-8, LF.
    name: 'titre-virgule-utf8.csv',
    skippedLines: 3,
    mapping: { dateCol: "Date de l'opération", labelCol: 'Libellé', refCol: 'Référence', amountCol: 'Montant' },
    operations: [
      ['2026-03-14', 'VIR SEPA M. ROBERT LUCAS, LOYER MARS 2026', 'LOY-B2-0326', 72000n],
      ['2026-03-09', 'PRLV SEPA SERVICE DES EAUX', 'RUM-FR00ZZZ123456', -5833n],
      ['2026-03-02', 'COTISATION CARTE "BUSINESS"', '', -500n],
      ['2026-03-01', 'VIR INTERNE EPARGNE', 'VI-0301', -150000n],
    ],
  },
  {
    // One account line of four cells (which the first-line header took before), a
    // blank line, a header without reference; windows-1252, CRLF.
    name: 'sans-reference-cp1252.csv',
    skippedLines: 1,
    mapping: {
      dateCol: "Date de l'opération",
      labelCol: 'Libellé',
      refCol: NO_REFERENCE,
      amountCol: "Montant de l'opération",
    },
    operations: [
      ['16/03/2026', 'PRELEVEMENT EUROPEEN 1234567890', '', -6420n],
      ['11/03/2026', 'VIR RECU 9876543210', '', 55000n],
      ['05/03/2026', 'CARTE X5678 04/03 MAGASIN BRICOLAGE', '', -23615n],
    ],
  },
  {
    // Header on the first line, Débit/Crédit before the label, no reference; UTF-8,
    // LF. Such files were read before: the reference keeps its column (the third),
    // so that importing an overlapping period again still finds its duplicates.
    name: 'debit-credit-utf8.csv',
    skippedLines: 0,
    mapping: { dateCol: 'Date', labelCol: 'Libellé', refCol: 'Débit', amountCol: CREDIT_MINUS_DEBIT },
    operations: [
      ['15/03/2026', 'VIR SEPA MME MARTIN SOPHIE LOYER MARS', '', 48000n],
      ['08/03/2026', 'PRLV SEPA SYNDIC COPRO TILLEULS', '-95,00', -9500n],
      ['02/03/2026', 'FRAIS PAIEMENT CARTE', '-3,50', -350n],
    ],
  },
];

const fixture = (name: string) => new Uint8Array(readFileSync(new URL(`fixtures/releves/${name}`, import.meta.url)));

/** The operations of a normalised statement, as the import reads them. */
function operationsOf(statement: string): Operation[] {
  return statement
    .split('\n')
    .slice(1)
    .map((line) => {
      const fields = line.split(';');
      expect(fields).toHaveLength(4);
      const [date, label, reference, amount] = fields;
      const cents = amountCents(amount);
      expect(cents, line).not.toBeNull();
      return [date, label, reference, cents as bigint];
    });
}

describe('statement files as banks export them', () => {
  it.each(FILES.map((file) => [file.name, file]))('%s', (name, file) => {
    const reading = readStatementFile(fixture(name), name);
    if (!reading.ok) throw new Error(reading.message);
    expect(reading.format).toBe('csv');
    expect(reading.skippedLines).toBe(file.skippedLines);
    expect(reading.mapping).toEqual(file.mapping);
    const statement = buildNormalisedStatement(reading.rows, reading.mapping);
    expect(operationsOf(statement)).toEqual(file.operations);
    const total = file.operations.reduce((sum, [, , , cents]) => sum + cents, 0n);
    expect(summariseStatement(statement)).toEqual({
      lineCount: file.operations.length,
      totalAmount: Number(total) / 100,
    });
  });

  it('"(aucune)" empties the references of a file read with a reference column', () => {
    const reading = readStatementFile(fixture('debit-credit-utf8.csv'), 'debit-credit-utf8.csv');
    if (!reading.ok) throw new Error(reading.message);
    const statement = buildNormalisedStatement(reading.rows, { ...reading.mapping, refCol: NO_REFERENCE });
    expect(operationsOf(statement).map(([, , reference]) => reference)).toEqual(['', '', '']);
  });
});
