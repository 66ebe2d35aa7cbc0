import { describe, expect, it } from 'vitest';
import {
  amountCents,
  buildNormalisedStatement,
  CREDIT_MINUS_DEBIT,
  cleanAmountText,
  decodeStatementBytes,
  detectCsvSeparator,
  detectStatementFormat,
  foldHeaderText,
  guessColumnMapping,
  leftOutText,
  leftOutTexts,
  NO_REFERENCE,
  normaliseStatement,
  readCsvRows,
  readCsvStatement,
  readOfxStatement,
  readOfxTag,
  readQifStatement,
  readStatementDate,
  readStatementFile,
  referenceChoices,
  refusedRows,
  skippedLinesText,
  summariseStatement,
} from '../pages/banque/statementReaders';

const bytes = (text: string) => new TextEncoder().encode(text);
const HEADER = ['date', 'libellé', 'référence', 'montant'];
const plainMapping = { dateCol: 'date', labelCol: 'libellé', refCol: 'référence', amountCol: 'montant' };

describe('statement format', () => {
  it.each([
    ['releve.OFX', 'x', 'ofx'],
    ['releve.oxf', 'x', 'ofx'],
    ['export.Qif', 'x', 'qif'],
    ['releve.txt', 'OFXHEADER:100\nDATA:OFXSGML', 'ofx'],
    ['releve', '<ofx><bankmsgsrsv1>', 'ofx'],
    ['releve', '!type:Bank\nD01/02/2024\n^', 'qif'],
    ['releve', 'D01/02/2024\nT-5\n ^ \r\n', 'qif'],
    // A "^" inside a CSV cell does not make a QIF file.
    ['releve.csv', 'Date;Libellé;Référence;Montant\n01/02/2024;CB ^ PARIS;;-5', 'csv'],
    ['releve.txt', 'Date;Libellé;Montant', 'csv'],
  ])('%s holding %j reads as %s', (name, text, format) => {
    expect(detectStatementFormat(text, name)).toBe(format);
  });
});

describe('CSV rows', () => {
  it.each([
    ['a,b;c,d;e', ';'],
    ['a,b,c;d', ','],
    ['a\tb\tc;d', '\t'],
    ['abc', ';'],
    ['"a;b",c,d', ','],
  ])('separator of %j is %j', (line, separator) => {
    expect(detectCsvSeparator(line)).toBe(separator);
  });

  it('reads quotes as RFC 4180 says, trims cells and leaves blank lines out', () => {
    const text =
      '\r\nDate;Libellé;Référence;Montant\r\n"05/03/2024";"Loyer; mars ""A1""";"";"1 234,56 €"\r\n \r\n06/03/2024 ; CB ; R2 ; -3,5\r';
    expect(readCsvRows(text)).toEqual([
      ['Date', 'Libellé', 'Référence', 'Montant'],
      ['05/03/2024', 'Loyer; mars "A1"', '', '1 234,56 €'],
      ['06/03/2024', 'CB', 'R2', '-3,5'],
    ]);
  });

  it.each([
    ['Date;Libellé;Montant', true],
    ['Date;Libellé;Crédit', true],
    ['a;b;c;d', true],
    // Too few columns, or three that do not name a date and an amount.
    ['Date;Montant', false],
    ['Date;Montant;', false],
    ['Date;Libellé;Solde', false],
    ['Libellé;Référence;Montant', false],
    ['a;b;c', false],
  ])('a header %j is taken: %s', (header, taken) => {
    const reading = readStatementFile(bytes(`${header}\n01/01/2024;x;1;2`), 'releve.txt');
    if (taken) expect(reading.ok).toBe(true);
    else expect(reading).toEqual({ ok: false, message: 'Le fichier ne contient pas assez de colonnes exploitables.' });
  });

  it('an empty file is refused', () => {
    expect(readStatementFile(bytes(' \n\n'), 'vide.csv')).toEqual({
      ok: false,
      message: 'Le fichier est vide ou illisible.',
    });
  });

  it('a file over ten mebibytes is refused', () => {
    expect(readStatementFile(new Uint8Array(10 * 1024 * 1024 + 1), 'gros.csv')).toEqual({
      ok: false,
      message: 'Fichier trop volumineux (10 Mo maximum).',
    });
  });
});

describe('lines above the header', () => {
  const title = ['Téléchargement du 16/03/2026;', ';', 'Compte courant n° 123;', 'Liste des opérations du compte;'];

  it('skips the account lines and counts those with a value', () => {
    const text = [...title, 'Date;Libellé;Débit;Crédit;', '02/03/2026;PRLV;42,50;;'].join('\r\n');
    expect(readCsvStatement(text)).toEqual({
      rows: [
        ['Date', 'Libellé', 'Débit', 'Crédit', ''],
        ['02/03/2026', 'PRLV', '42,50', '', ''],
      ],
      skippedLines: 3,
    });
    const reading = readStatementFile(bytes(text), 'releve.csv');
    expect(reading.ok && [reading.skippedLines, reading.mapping.refCol]).toEqual([3, NO_REFERENCE]);
  });

  it('takes the separator of the header line, not of the first line', () => {
    const text = 'Relevé de compte\nPériode : mars 2026\nDate,Libellé,Montant\n2026-03-02,"VIR, LOYER",700.00';
    expect(readCsvStatement(text)).toEqual({
      rows: [
        ['Date', 'Libellé', 'Montant'],
        ['2026-03-02', 'VIR, LOYER', '700.00'],
      ],
      skippedLines: 2,
    });
  });

  it.each([
    // One cell naming a date and a credit is a title, not a header.
    ['Opérations créditées\nDate;Libellé;Montant\n1;2;3', 1],
    // Two cells can make no header: the real one is further down.
    ["Date d'arrêté;Solde créditeur\nDate;Libellé;Montant\n1;2;3", 1],
    ['Date ;16/03/2026\nSolde ;12,00\nJour;Libellé;Somme\n1;2;3', 2],
    ['Date;Libellé;Référence;Montant\nJour;Opération;Débit;1', 0],
  ])('%j: the header comes after %i line(s)', (text, skipped) => {
    expect(readCsvStatement(text).skippedLines).toBe(skipped);
  });

  it('without a header among the first 30 lines, the first line is the header as before', () => {
    const thirty = Array.from({ length: 30 }, (_, i) => `ligne ${i};a;b;c`);
    for (const text of [
      ['x;y;z;t', '1;2;3;4'],
      [...thirty, 'Date;Libellé;Montant', '1;2;3'],
    ]) {
      const { rows, skippedLines } = readCsvStatement(text.join('\n'));
      expect([rows[0], rows.length, skippedLines]).toEqual([text[0].split(';'), text.length, 0]);
    }
  });

  it('says how many lines were skipped', () => {
    expect(skippedLinesText(0)).toBeNull();
    expect(skippedLinesText(5)).toBe("5 ligne(s) ignorée(s) avant l'en-tête des colonnes.");
  });
});

describe('decoding', () => {
  it('reads a Latin-1 file as windows-1252', () => {
    const latin1 = Uint8Array.from([0x44, 0xe9, 0x62, 0x69, 0x74, 0x3b, 0x80, 0x20, 0x9c]);
    expect(decodeStatementBytes(latin1)).toBe('Débit;€ œ');
  });

  it('follows a byte-order mark and drops it', () => {
    const utf16le = Uint8Array.from([0xff, 0xfe, 0x44, 0x00, 0xe9, 0x00, 0x3b, 0x00]);
    const utf16be = Uint8Array.from([0xfe, 0xff, 0x00, 0x44, 0x00, 0xe9]);
    expect(decodeStatementBytes(utf16le)).toBe('Dé;');
    expect(decodeStatementBytes(utf16be)).toBe('Dé');
    expect(decodeStatementBytes(Uint8Array.from([0xef, 0xbb, 0xbf, 0xc3, 0xa9]))).toBe('é');
    expect(decodeStatementBytes(bytes('Libellé'))).toBe('Libellé');
  });
});

describe('OFX', () => {
  const sgml = [
    'OFXHEADER:100',
    '<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>',
    '<STMTTRN>',
    '<TRNTYPE>DEBIT',
    '<DTPOSTED>20240305120000[+1:CET]',
    '<TRNAMT>-42.50',
    '<FITID>F1',
    '<NAME>PRLV ASSURANCE &amp; PNO',
    '<stmttrn>',
    '<dtposted>20240306',
    '<trnamt>650',
    '<refnum>R9',
    '<STMTTRN>',
    '<DTPOSTED>2024-03-07',
    '<TRNAMT>1',
    '<MEMO>Seulement un memo',
    '<STMTTRN>',
    '<DTPOSTED>20240308',
    '<NAME>Sans montant',
    '</BANKTRANLIST></OFX>',
  ].join('\r\n');

  it('reads each STMTTRN block with a date and an amount', () => {
    expect(readOfxStatement(sgml)).toEqual([
      HEADER,
      ['2024-03-05', 'PRLV ASSURANCE & PNO', 'F1', '-42.50'],
      ['2024-03-06', 'Transaction OFX', 'R9', '650'],
      ['2024-03-07', 'Seulement un memo', '', '1'],
    ]);
  });

  it('reads the XML form and decodes its entities', () => {
    const xml =
      '<OFX><STMTTRN><DTPOSTED>20240101</DTPOSTED><TRNAMT>-1.5</TRNAMT><FITID>x</FITID>' +
      '<NAME>A &lt;B&gt; &quot;C&quot; &apos;D&apos;</NAME></STMTTRN></OFX>';
    expect(readOfxStatement(xml)).toEqual([HEADER, ['2024-01-01', 'A <B> "C" \'D\'', 'x', '-1.5']]);
    expect(readOfxTag('<a><NAME>  x  </NAME>', 'name')).toBe('x');
    expect(readOfxTag('<NAMEX>y', 'NAME')).toBe('');
  });

  it('a file without STMTTRN is the header row alone, which passes the checks', () => {
    expect(readOfxStatement('<OFX></OFX>')).toEqual([HEADER]);
    const reading = readStatementFile(bytes('<OFX></OFX>'), 'vide.ofx');
    expect(reading.ok && reading.rows.length).toBe(1);
  });
});

describe('QIF', () => {
  it('reads records ended by a line of "^", trimmed lines, C over N', () => {
    const text = [
      '!Type:Bank',
      ' D05/03/2024',
      'PPRLV ^ EDF',
      'N1234',
      'CX',
      'T-1,234.56',
      'MMemo ignored',
      '^',
      'D06/03/2024',
      'CY',
      'N999',
      'T650',
      '^',
      'D07/03/2024',
      'PNo amount',
      '^',
      'D08/03/2024',
      'N77',
      'T1',
    ].join('\r\n');
    expect(readQifStatement(text)).toEqual([
      HEADER,
      ['05/03/2024', 'PRLV ^ EDF', 'X', '-1,234.56'],
      ['06/03/2024', '', 'Y', '650'],
      ['08/03/2024', '', '77', '1'],
    ]);
  });
});

describe('column mapping', () => {
  it.each([
    [
      ['Date', 'Libellé', 'Référence', 'Montant'],
      ['Date', 'Libellé', 'Référence', 'Montant'],
    ],
    [
      ['Jour', 'Description', 'ID', 'Amount'],
      ['Jour', 'Description', 'ID', 'Amount'],
    ],
    [
      ['a', 'b', 'c', 'd'],
      ['a', 'b', 'c', 'd'],
    ],
    [
      ['Date opération', 'Date valeur', 'Libellé', 'Débit', 'Crédit'],
      ['Date opération', 'Libellé', 'Libellé', CREDIT_MINUS_DEBIT],
    ],
    [
      ['Date', 'Libellé', 'Réf', 'Débit'],
      ['Date', 'Libellé', 'Réf', 'Débit'],
    ],
  ])('%j maps to %j', (header, [dateCol, labelCol, refCol, amountCol]) => {
    expect(guessColumnMapping(header)).toEqual({ dateCol, labelCol, refCol, amountCol });
  });

  it.each([
    // No reference column: none, unless a first-line header of four cells or more
    // (its reference stays where it always was, keeping its lines' duplicate keys).
    [['Date', 'Libellé', 'Montant'], true, NO_REFERENCE],
    [['Date', 'Libellé', 'Débit', 'Crédit'], true, 'Débit'],
    [['Date', 'Libellé', 'Débit', 'Crédit'], false, NO_REFERENCE],
    [['Date', 'Libellé', 'Réf.', 'Montant'], false, 'Réf.'],
  ])('the reference of %j (first line: %s) is %j', (header, firstLine, refCol) => {
    expect(guessColumnMapping(header, firstLine).refCol).toBe(refCol);
  });

  it('offers "(aucune)" as a reference, first', () => {
    expect(referenceChoices(['Date', 'Libellé', 'Montant'])).toEqual([NO_REFERENCE, 'Date', 'Libellé', 'Montant']);
    expect(referenceChoices(['Date', NO_REFERENCE])).toEqual(['Date', NO_REFERENCE]);
  });

  it('folds headers', () => {
    expect(foldHeaderText('  Date Opération ')).toBe('date operation');
    expect(foldHeaderText('CRÉDIT')).toBe('credit');
  });
});

describe('normalised statement', () => {
  it('writes four fields per row, cleans the amount and leaves out a row without an amount', () => {
    const rows = [
      ['Date', 'Libellé', 'Référence', 'Montant'],
      ['05/03/2024', 'PRLV; ASSURANCE', '', '1 234,56 €'],
      ['06/03/2024', 'VIR', 'R1', '"-1.234,56"'],
      ['07/03/2024', 'QIF', '', 'T1,234.56'.slice(1)],
      ['08/03/2024', 'court'],
      ['', '', '', ''],
      ['09/03/2024', 'nbsp', '', '-12\u202f345,60\u00a0EUR'],
    ];
    const mapping = guessColumnMapping(rows[0]);
    expect(normaliseStatement(rows, mapping)).toEqual({
      text: [
        'date;libellé;référence;montant',
        '05/03/2024;PRLV, ASSURANCE;;1234,56',
        '06/03/2024;VIR;R1;-1234,56',
        '07/03/2024;QIF;;1234.56',
        '09/03/2024;nbsp;;-12345,60',
      ].join('\n'),
      lineRows: [1, 2, 3, 6],
      leftOut: [{ line: 4, reason: 'montant absent' }],
    });
  });

  it('computes credit less debit exactly', () => {
    const rows = [
      ['Date opération', 'Date valeur', 'Libellé', 'Débit', 'Crédit'],
      ['05/03/2024', '05/03/2024', 'PRLV', '42,50', ''],
      ['06/03/2024', '06/03/2024', 'VIR', '', '1 234,56'],
      ['07/03/2024', '07/03/2024', 'SIGNE', '-0,10', '0,30'],
      ['08/03/2024', '08/03/2024', 'VIDE', '', ''],
      ['09/03/2024', '09/03/2024', 'ILLISIBLE', 'abc', ''],
    ];
    const statement = normaliseStatement(rows, guessColumnMapping(rows[0]));
    expect(statement.text.split('\n').slice(1)).toEqual([
      '05/03/2024;PRLV;PRLV;-42.50',
      '06/03/2024;VIR;VIR;1234.56',
      '07/03/2024;SIGNE;SIGNE;0.20',
    ]);
    expect(statement.leftOut).toEqual([
      { line: 4, reason: 'montant absent' },
      { line: 5, reason: 'montant impossible (abc)' },
    ]);
  });

  it('"(aucune)" sends every reference empty', () => {
    const rows = [
      ['Date', 'Libellé', 'Montant'],
      ['12/03/2026', 'VIR SEPA DUPONT LOYER MARS', '650,50'],
    ];
    expect(buildNormalisedStatement(rows, guessColumnMapping(rows[0]))).toBe(
      'date;libellé;référence;montant\n12/03/2026;VIR SEPA DUPONT LOYER MARS;;650,50',
    );
  });

  it('no rows give no text', () => {
    expect(buildNormalisedStatement([], plainMapping)).toBe('');
    expect(buildNormalisedStatement([HEADER], plainMapping)).toBe('date;libellé;référence;montant');
  });

  it.each([
    ['1 234,56 €', '1234,56'],
    ['T1,234.56'.slice(1), '1234.56'],
    ['"12,5"', '12,5'],
    ['1.234.567,8', '1234567,8'],
    ['-5 EUR', '-5'],
    ['1,5', '1,5'],
  ])('amount cell %j is sent as %j', (cell, text) => {
    expect(cleanAmountText(cell)).toBe(text);
  });

  it.each([
    ['1250,5', 125050n],
    ['-0,05', -5n],
    ['.5', 50n],
    ['5.', 500n],
    ['+7', 700n],
    ['00000000000000000012,30', 1230n],
    ['90071992547409.91', 9007199254740991n],
    ['90071992547409.92', null],
    ['100000000000000', null],
    // No fraction of a cent, no exponent: a misread column, never rounded.
    ['1.234', null],
    ['12,345', null],
    ['0,125', null],
    ['1,005', null],
    ['1e9', null],
    ['1e3', null],
    ['abc', null],
    ['', null],
    ['-', null],
    ['1.234.5', null],
  ])('amount %j is %s cents', (text, cents) => {
    expect(amountCents(text)).toBe(cents);
  });

  it('summarises the lines and their total', () => {
    const statement = 'date;libellé;référence;montant\n\n01;a;;-42,5\n02;b;;1000\n03;c;;abc\n04;d;;\n';
    expect(summariseStatement(statement)).toEqual({ lineCount: 4, totalAmount: 957.5 });
    expect(summariseStatement('date;libellé;référence;montant')).toEqual({ lineCount: 0, totalAmount: 0 });
    expect(summariseStatement('')).toEqual({ lineCount: 0, totalAmount: 0 });
  });
});

describe('impossible lines', () => {
  it.each([
    ['05/03/2026', 'day'],
    ['5/3/26', 'day'],
    ['05.03.2026', 'day'],
    ['2026-03-05', 'day'],
    ['2026-03-05T10:00:00', 'day'],
    ['29/02/2024', 'day'],
    ['31/02/2026', 'impossible'],
    ['00/00/0000', 'impossible'],
    ['2026-13-45', 'impossible'],
    ['29/02/2026', 'impossible'],
    ['01/01/0000', 'impossible'],
    ['03/15/2026', 'impossible'],
    ['1.234.567', 'impossible'],
    ['05/03/202', 'impossible'],
    ['15 mars 2026', 'free'],
    ['03/2026', 'free'],
    ['05/03-2026', 'free'],
  ])('the date %j reads as %s', (text, reading) => {
    expect(readStatementDate(text)).toBe(reading);
  });

  // One CSV of sound and impossible lines: only the sound ones are sent, each other one is named.
  const csv = [
    'Date;Libellé;Référence;Montant',
    '05/03/2026;VIR LOYER MARS;R1;650,00',
    '31/02/2026;FEVRIER;;10,00',
    '00/00/0000;ZERO;;10,00',
    '2026-13-45;ISO;;10,00',
    '06/03/2026;MILLIERS;;1.234',
    '07/03/2026;TROIS DECIMALES;;12,345',
    '08/03/2026;EXPOSANT;;1e9',
    '09/03/2026;SANS CHIFFRE;;€',
    ';SANS DATE;;5',
    '10/03/2026;MILLIERS ET DECIMALES;;"1.234,56"',
    '29/02/2024;BISSEXTILE;;-12,5',
  ].join('\n');

  it('leaves out the impossible lines of a file and names each', () => {
    const reading = readStatementFile(bytes(csv), 'releve.csv');
    if (!reading.ok) throw new Error(reading.message);
    const statement = normaliseStatement(reading.rows, reading.mapping);
    expect(statement.text.split('\n').slice(1)).toEqual([
      '05/03/2026;VIR LOYER MARS;R1;650,00',
      '10/03/2026;MILLIERS ET DECIMALES;;1234,56',
      '29/02/2024;BISSEXTILE;;-12,5',
    ]);
    expect(statement.lineRows).toEqual([1, 10, 11]);
    expect(statement.leftOut.map(leftOutText)).toEqual([
      'Ligne 2 ignorée : date impossible (31/02/2026).',
      'Ligne 3 ignorée : date impossible (00/00/0000).',
      'Ligne 4 ignorée : date impossible (2026-13-45).',
      'Ligne 5 ignorée : montant impossible (1.234).',
      'Ligne 6 ignorée : montant impossible (12,345).',
      'Ligne 7 ignorée : montant impossible (1e9).',
      'Ligne 8 ignorée : montant absent.',
      'Ligne 9 ignorée : date absente.',
    ]);
    expect(summariseStatement(statement.text)).toEqual({ lineCount: 3, totalAmount: 1872.06 });
  });

  it('leaves out impossible OFX and QIF operations and a side of debit and credit that does not read', () => {
    const ofx =
      '<OFX><STMTTRN><DTPOSTED>20261345<TRNAMT>-1.5<NAME>A<STMTTRN><DTPOSTED>20260305<TRNAMT>1.234<NAME>B' +
      '<STMTTRN><DTPOSTED>20260306<TRNAMT>-12.30<NAME>C</OFX>';
    const qif = '!Type:Bank\nD31/02/2026\nT-5\n^\nD01/03/2026\nT1e9\n^\nD02/03/2026\nT-1,234.56\n^\n';
    const debitCredit = 'Date;Libellé;Débit;Crédit\n01/03/2026;A;12,345;\n02/03/2026;B;;1.234,5\n03/03/2026;C;;1.234';
    const read = (text: string, name: string) => {
      const reading = readStatementFile(bytes(text), name);
      if (!reading.ok) throw new Error(reading.message);
      const statement = normaliseStatement(reading.rows, reading.mapping);
      return [statement.text.split('\n').slice(1), statement.leftOut.map(leftOutText)];
    };
    expect(read(ofx, 'releve.ofx')).toEqual([
      ['2026-03-06;C;;-12.30'],
      ['Ligne 1 ignorée : date impossible (2026-13-45).', 'Ligne 2 ignorée : montant impossible (1.234).'],
    ]);
    expect(read(qif, 'releve.qif')).toEqual([
      ['02/03/2026;;;-1234.56'],
      ['Ligne 1 ignorée : date impossible (31/02/2026).', 'Ligne 2 ignorée : montant impossible (1e9).'],
    ]);
    expect(read(debitCredit, 'releve.csv')).toEqual([
      ['02/03/2026;B;;1234.50'],
      ['Ligne 1 ignorée : montant impossible (12,345).', 'Ligne 3 ignorée : montant impossible (1.234).'],
    ]);
  });

  it('names up to a hundred rows left out, then counts the rest', () => {
    const leftOut = Array.from({ length: 103 }, (_, i) => ({ line: i + 1, reason: 'montant absent' }));
    const texts = leftOutTexts(leftOut);
    expect(texts).toHaveLength(101);
    expect(texts[99]).toBe('Ligne 100 ignorée : montant absent.');
    expect(texts[100]).toBe('… et 3 autre(s) ligne(s) ignorée(s).');
    expect(leftOutTexts(leftOut.slice(0, 100))).toHaveLength(100);
  });

  it('counts as refused the rows left out and the rows of the lines the import refused', () => {
    const statement = {
      text: 'date;libellé;référence;montant\na\nb\nc',
      lineRows: [1, 4, 7],
      leftOut: [
        { line: 2, reason: 'date absente' },
        { line: 5, reason: 'montant absent' },
      ],
    };
    expect(refusedRows(statement, [])).toEqual([2, 5]);
    expect(refusedRows(statement, [3, 2])).toEqual([2, 4, 5, 7]);
  });
});
