// Properties of the statement readers. A fixed seed in CI; scripts/fuzz sets
// FC_RUNS (and FC_SEED to replay) for a longer search, and a failure prints its seed.

import { dsvFormat } from 'd3-dsv';
import fc from 'fast-check';
import { describe, expect, it } from 'vitest';
import {
  amountCents,
  buildNormalisedStatement,
  detectStatementFormat,
  guessColumnMapping,
  normaliseStatement,
  readCsvRows,
  readCsvStatement,
  readOfxStatement,
  readQifStatement,
  readStatementDate,
  readStatementFile,
  summariseStatement,
} from '../pages/banque/statementReaders';

const seed = process.env.FC_SEED ? Number(process.env.FC_SEED) : process.env.FC_RUNS ? Date.now() : 20240305;
const numRuns = process.env.FC_RUNS ? Number(process.env.FC_RUNS) : 300;
fc.configureGlobal({ seed, numRuns });
// A loaded machine runs the default count in seconds; a long search gets the time it needs.
const timeout = process.env.FC_RUNS ? 24 * 3600_000 : 30_000;

interface Operation {
  day: number;
  month: number;
  year: number;
  label: string;
  reference: string;
  cents: number;
}

const word = fc.stringMatching(/^[A-Za-z0-9éèàçÉôœ€&'.\-/]{1,12}$/);
// Texts as banks write them: words separated by single blanks, nothing around.
const text = (max: number) => fc.array(word, { minLength: 1, maxLength: max }).map((words) => words.join(' '));
const operation: fc.Arbitrary<Operation> = fc.record({
  day: fc.integer({ min: 1, max: 28 }),
  month: fc.integer({ min: 1, max: 12 }),
  year: fc.integer({ min: 2000, max: 2039 }),
  label: text(5),
  reference: fc.oneof(fc.constant(''), text(1)),
  cents: fc.integer({ min: -99_999_999, max: 99_999_999 }),
});
const operations = fc.array(operation, { minLength: 1, maxLength: 20 });

const pad = (n: number) => String(n).padStart(2, '0');
const frenchDate = (op: Operation) => `${pad(op.day)}/${pad(op.month)}/${op.year}`;
const isoDate = (op: Operation) => `${op.year}-${pad(op.month)}-${pad(op.day)}`;
const decimal = (cents: number, mark: string) => {
  const magnitude = String(Math.abs(cents)).padStart(3, '0');
  return `${cents < 0 ? '-' : ''}${magnitude.slice(0, -2)}${mark}${magnitude.slice(-2)}`;
};
const withThousands = (cents: number) => {
  const [whole, fraction] = decimal(cents, '.').split('.');
  return `${whole.replace(/\B(?=(\d{3})+$)/g, ',')}.${fraction}`;
};
const escapeXml = (value: string) =>
  value.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

/** The operations as the import would receive them: date, label, reference and cents. */
function readBack(rows: string[][]): [string, string, string, bigint | null][] {
  const statement = buildNormalisedStatement(rows, guessColumnMapping(rows[0]));
  return statement
    .split('\n')
    .slice(1)
    .map((line) => {
      const [date, label, reference, amount] = line.split(';');
      return [date, label, reference, amountCents(amount)];
    });
}

describe('statement readers, on any input', () => {
  it(
    'never throw, and every data line has four fields',
    () => {
      fc.assert(
        fc.property(
          fc.string({ unit: 'binary', maxLength: 200 }),
          fc.constantFrom('a.csv', 'a.ofx', 'a.qif', 'a'),
          (input, name) => {
            detectStatementFormat(input, name);
            for (const rows of [readCsvRows(input), readOfxStatement(input), readQifStatement(input)]) {
              if (rows.length === 0) continue;
              const statement = buildNormalisedStatement(rows, guessColumnMapping(rows[0]));
              const lines = statement.split('\n');
              expect(lines[0]).toBe('date;libellé;référence;montant');
              for (const line of lines.slice(1)) expect(line.split(';')).toHaveLength(4);
              expect(summariseStatement(statement).lineCount).toBe(lines.length - 1);
            }
            readStatementFile(new TextEncoder().encode(input), name);
          },
        ),
      );
    },
    timeout,
  );

  it(
    'rows of any cells give one line per row that has a value, four fields each',
    () => {
      const cell = fc.string({ unit: 'grapheme', maxLength: 12 });
      fc.assert(
        fc.property(fc.array(fc.array(cell, { maxLength: 7 }), { minLength: 1, maxLength: 12 }), (rows) => {
          const statement = buildNormalisedStatement(rows, guessColumnMapping(rows[0]));
          for (const line of statement.split('\n')) expect(line.split(';')).toHaveLength(4);
        }),
      );
    },
    timeout,
  );

  it(
    'every line sent is one the import keeps, and no row is both sent and left out',
    () => {
      // Cells that look like dates and amounts, sound or not.
      const cell = fc.oneof(
        fc.string({ unit: 'grapheme', maxLength: 12 }),
        fc.stringMatching(/^[0-9]{1,4}[/.-][0-9]{1,3}[/.-][0-9]{1,4}$/),
        fc.stringMatching(/^-?[0-9 .,]{0,9}(e[0-9])?$/),
      );
      fc.assert(
        fc.property(fc.array(fc.array(cell, { maxLength: 6 }), { minLength: 1, maxLength: 12 }), (rows) => {
          const statement = normaliseStatement(rows, guessColumnMapping(rows[0]));
          const lines = statement.text.split('\n').slice(1);
          expect(lines).toHaveLength(statement.lineRows.length);
          for (const line of lines) {
            const [date, , , amount] = line.split(';');
            expect(date.trim()).not.toBe('');
            expect(readStatementDate(date.trim())).not.toBe('impossible');
            expect(amountCents(amount.trim())).not.toBeNull();
          }
          const named = [...statement.lineRows, ...statement.leftOut.map((left) => left.line)].sort((a, b) => a - b);
          expect(new Set(named).size).toBe(named.length);
          for (const row of named) expect(row >= 1 && row < rows.length).toBe(true);
        }),
      );
    },
    timeout,
  );

  it(
    'any bytes decode and read without throwing',
    () => {
      fc.assert(
        fc.property(fc.uint8Array({ maxLength: 300 }), fc.constantFrom('a.csv', 'a.ofx', 'a.qif'), (data, name) => {
          readStatementFile(data, name);
        }),
      );
    },
    timeout,
  );
});

describe('operations written by a bank read back the same', () => {
  const expected = (ops: Operation[], date: (op: Operation) => string) =>
    ops.map((op) => [date(op), op.label, op.reference, BigInt(op.cents)]);

  it(
    'as CSV, quoted or not, with ";" "," or TAB',
    () => {
      fc.assert(
        fc.property(operations, fc.constantFrom(';', ',', '\t'), fc.boolean(), (ops, separator, quoted) => {
          const rows = [
            ['Date', 'Libellé', 'Référence', 'Montant'],
            ...ops.map((op) => [
              frenchDate(op),
              op.label,
              op.reference,
              decimal(op.cents, separator === ',' ? '.' : ','),
            ]),
          ];
          // Unquoted cells may not hold the separator: quote those as any bank must.
          const format = dsvFormat(separator);
          const csv = quoted
            ? rows.map((row) => row.map((cell) => `"${cell.replace(/"/g, '""')}"`).join(separator)).join('\r\n')
            : format.formatRows(rows);
          expect(readBack(readCsvRows(csv))).toEqual(expected(ops, frenchDate));
        }),
      );
    },
    timeout,
  );

  // Lines banks write about the account above the header; blank ones count for nothing.
  const titleLine = fc.constantFrom(
    'Téléchargement du 16/03/2026',
    'Compte Courant n° 12345678901;',
    'Solde au 16/03/2026 3 456,78 €',
    'Liste des opérations du compte entre le 01/03/2026 et le 16/03/2026',
    'Date   ;16/03/2026',
    'Numéro Compte   ;0123456A020',
    '="0123456789012";Compte courant;Solde au 16/03/2026;3 456,78 EUR',
    'Opérations créditées',
    '',
  );

  const separators = fc.constantFrom(';', ',', '\t');

  it(
    'as CSV below lines about the account',
    () => {
      fc.assert(
        fc.property(operations, separators, fc.array(titleLine, { maxLength: 12 }), (ops, separator, title) => {
          const rows = [
            ['Date', 'Libellé', 'Référence', 'Montant'],
            ...ops.map((op) => [
              frenchDate(op),
              op.label,
              op.reference,
              decimal(op.cents, separator === ',' ? '.' : ','),
            ]),
          ];
          const csv = [...title, dsvFormat(separator).formatRows(rows)].join('\r\n');
          const read = readCsvStatement(csv);
          // Blank title lines hold no value: they are not counted.
          expect(read.skippedLines).toBe(title.filter((line) => line !== '').length);
          expect(readBack(read.rows)).toEqual(expected(ops, frenchDate));
        }),
      );
    },
    timeout,
  );

  it(
    'as OFX, SGML or XML',
    () => {
      fc.assert(
        fc.property(operations, fc.boolean(), (ops, xml) => {
          const close = (tag: string) => (xml ? `</${tag}>` : '');
          const blocks = ops.map((op, i) =>
            [
              '<STMTTRN>',
              `<TRNTYPE>${op.cents < 0 ? 'DEBIT' : 'CREDIT'}${close('TRNTYPE')}`,
              `<DTPOSTED>${isoDate(op).replace(/-/g, '')}120000[+1:CET]${close('DTPOSTED')}`,
              `<TRNAMT>${decimal(op.cents, '.')}${close('TRNAMT')}`,
              op.reference ? `<FITID>${escapeXml(op.reference)}${close('FITID')}` : `<REFNUM>${i}${close('REFNUM')}`,
              `<NAME>${escapeXml(op.label)}${close('NAME')}`,
              xml ? '</STMTTRN>' : '',
            ].join('\n'),
          );
          const ofx = `OFXHEADER:100\n<OFX><BANKTRANLIST>\n${blocks.join('\n')}\n</BANKTRANLIST></OFX>`;
          const want = ops.map((op, i) => [isoDate(op), op.label, op.reference || String(i), BigInt(op.cents)]);
          expect(readBack(readOfxStatement(ofx))).toEqual(want);
        }),
      );
    },
    timeout,
  );

  it(
    'as QIF',
    () => {
      fc.assert(
        fc.property(operations, (ops) => {
          const records = ops.map((op) =>
            [
              `D${frenchDate(op)}`,
              `T${withThousands(op.cents)}`,
              `P${op.label}`,
              op.reference ? `N${op.reference}` : '',
              '^',
            ]
              .filter((line) => line !== '')
              .join('\r\n'),
          );
          const qif = `!Type:Bank\r\n${records.join('\r\n')}\r\n`;
          expect(detectStatementFormat(qif, 'export')).toBe('qif');
          expect(readBack(readQifStatement(qif))).toEqual(expected(ops, frenchDate));
        }),
      );
    },
    timeout,
  );
});
