// Reading a bank statement file (CSV, OFX, QIF) into rows, choosing its
// columns, and writing the normalised statement that `import_bank_csv` stores:
// "date;libellé;référence;montant", then one line per operation.

import { dsvFormat } from 'd3-dsv';

export type StatementFormat = 'csv' | 'ofx' | 'qif';

/** Each target field names the header text of its column (not a position). */
export interface ColumnMapping {
  dateCol: string;
  labelCol: string;
  refCol: string;
  amountCol: string;
}

export interface StatementSummary {
  lineCount: number;
  totalAmount: number;
}

/** The amount choice for statements with separate debit and credit columns: credit less debit. */
export const CREDIT_MINUS_DEBIT = 'Credit - Debit';

/** The reference choice for statements without a reference column: every reference empty. */
export const NO_REFERENCE = '(aucune)';

export const STATEMENT_HEADER = 'date;libellé;référence;montant';
export const READER_HEADER_ROW = ['date', 'libellé', 'référence', 'montant'];

/** The largest file, and the largest statement sent, in bytes. */
export const MAX_STATEMENT_BYTES = 10 * 1024 * 1024;
export const TOO_LARGE_TEXT = 'Fichier trop volumineux (10 Mo maximum).';
export const EMPTY_FILE_TEXT = 'Le fichier est vide ou illisible.';
export const TOO_FEW_COLUMNS_TEXT = 'Le fichier ne contient pas assez de colonnes exploitables.';

// ---- decoding ------------------------------------------------------------------

/**
 * The file's bytes as text. A byte-order mark chooses UTF-8, UTF-16LE or
 * UTF-16BE and is dropped; without one, text that is not valid UTF-8 is read
 * as windows-1252 (the Latin-1 files that French banks still export).
 */
export function decodeStatementBytes(bytes: Uint8Array): string {
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) {
    return new TextDecoder('utf-8').decode(bytes.subarray(3));
  }
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return new TextDecoder('utf-16le').decode(bytes.subarray(2));
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return new TextDecoder('utf-16be').decode(bytes.subarray(2));
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(bytes);
  } catch {
    // Some engines decode windows-1252 as ISO-8859-1, leaving 0x80–0x9F as control characters.
    return new TextDecoder('windows-1252')
      .decode(bytes)
      .replace(/[\u0080-\u009f]/g, (c) => WINDOWS_1252_HIGH[c.charCodeAt(0) - 0x80] || c);
  }
}

// The characters of windows-1252 at 0x80–0x9F (empty where the byte has none).
const WINDOWS_1252_HIGH = [
  '€',
  '',
  '‚',
  'ƒ',
  '„',
  '…',
  '†',
  '‡',
  'ˆ',
  '‰',
  'Š',
  '‹',
  'Œ',
  '',
  'Ž',
  '',
  '',
  '‘',
  '’',
  '“',
  '”',
  '•',
  '–',
  '—',
  '˜',
  '™',
  'š',
  '›',
  'œ',
  '',
  'ž',
  'Ÿ',
];

function normaliseLineEnds(text: string): string {
  return text.replace(/\r\n?/g, '\n');
}

// ---- format --------------------------------------------------------------------

/** "ofx", "qif" or "csv": by the file name's extension, else by what the text holds. */
export function detectStatementFormat(text: string, fileName: string): StatementFormat {
  const name = fileName.toLowerCase();
  if (name.endsWith('.ofx') || name.endsWith('.oxf')) return 'ofx';
  if (name.endsWith('.qif')) return 'qif';
  const upper = text.toUpperCase();
  if (upper.includes('OFXHEADER') || upper.includes('<OFX')) return 'ofx';
  // A "^" inside a CSV label is no record end: only a line of its own is.
  if (
    upper.includes('!TYPE:') ||
    normaliseLineEnds(text)
      .split('\n')
      .some((line) => line.trim() === '^')
  ) {
    return 'qif';
  }
  return 'csv';
}

// ---- CSV -----------------------------------------------------------------------

const SEPARATORS = [';', ',', '\t'];

/** The separator that cuts the first line into the most cells; ";" on a tie or when none cuts. */
export function detectCsvSeparator(firstLine: string): string {
  let best = ';';
  let bestCount = 1;
  for (const separator of SEPARATORS) {
    const count = dsvFormat(separator).parseRows(firstLine)[0]?.length ?? 0;
    if (count > bestCount) {
      best = separator;
      bestCount = count;
    }
  }
  return best;
}

/** The rows of a CSV text, cells trimmed, quotes read as RFC 4180 says; blank lines left out. */
export function readCsvRows(text: string): string[][] {
  return readCsvStatement(text).rows;
}

export interface CsvStatement {
  /** Row 0 is the header. */
  rows: string[][];
  /** Lines with a value above the header (the account's title block). */
  skippedLines: number;
}

/** Lines searched for the header: a title block is a few lines about the account. */
const HEADER_SEARCH_LINES = 30;
/** No header is longer: a longer line is data, not worth cutting three ways. */
const HEADER_MAX_LENGTH = 4096;

/** The first lines of a text, each with where it starts. */
function firstLines(text: string, count: number): { line: string; start: number }[] {
  const lines: { line: string; start: number }[] = [];
  for (let start = 0; lines.length < count && start <= text.length; ) {
    const end = text.indexOf('\n', start);
    const stop = end < 0 ? text.length : end;
    lines.push({ line: text.slice(start, stop), start });
    if (end < 0) break;
    start = end + 1;
  }
  return lines;
}

/**
 * The rows of a CSV text from its header on. The header is the first line,
 * among the first 30, that names a date column and an amount, debit or credit
 * column (`isHeaderLine`); the lines above it are skipped and its separator is
 * the file's. Without such a line, the first line is the header, as it always was.
 */
export function readCsvStatement(text: string): CsvStatement {
  const body = normaliseLineEnds(text).trim();
  if (body === '') return { rows: [], skippedLines: 0 };
  const lines = firstLines(body, HEADER_SEARCH_LINES);
  let header: { at: number; separator: string } | null = null;
  for (let at = 0; at < lines.length && header === null; at++) {
    if (lines[at].line.length > HEADER_MAX_LENGTH) continue;
    const separator = detectCsvSeparator(lines[at].line);
    const cells = (dsvFormat(separator).parseRows(lines[at].line)[0] ?? []).map((cell) => cell.trim());
    if (isHeaderLine(cells)) header = { at, separator };
  }
  const headerAt = header?.at ?? 0;
  const separator = header?.separator ?? detectCsvSeparator(lines[0].line);
  // A title line of separators alone (";;") is as blank as an empty one.
  const skippedLines = lines
    .slice(0, headerAt)
    .filter(({ line }) => line.split(separator).some((cell) => cell.replace(/"/g, '').trim() !== '')).length;
  const rows = dsvFormat(separator)
    .parseRows(body.slice(lines[headerAt].start))
    .map((row) => row.map((cell) => cell.trim()))
    .filter((row) => row.some((cell) => cell !== ''));
  return { rows, skippedLines };
}

// ---- OFX -----------------------------------------------------------------------

const OFX_ENTITIES: Record<string, string> = { amp: '&', lt: '<', gt: '>', quot: '"', apos: "'" };

function escapeRegExp(text: string): string {
  return text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
}

/**
 * The value after the first opening tag `<name>` of the block (any letter
 * case), up to the next "<" or line end, trimmed, with its entities decoded;
 * empty when the tag is absent. Reads both SGML (no closing tags) and XML.
 */
export function readOfxTag(block: string, name: string): string {
  const match = new RegExp(`<${escapeRegExp(name)}>([^<\\r\\n]*)`, 'i').exec(block);
  if (!match) return '';
  return match[1].trim().replace(/&(amp|lt|gt|quot|apos);/g, (_, entity: string) => OFX_ENTITIES[entity]);
}

/** The header row, then one row per STMTTRN block that has a date and an amount. */
export function readOfxStatement(text: string): string[][] {
  const rows = [READER_HEADER_ROW.slice()];
  const blocks = text.split(/<STMTTRN>/i).slice(1);
  for (const block of blocks) {
    const posted = readOfxTag(block, 'DTPOSTED');
    const digits = /^(\d{4})(\d{2})(\d{2})/.exec(posted);
    const date = digits ? `${digits[1]}-${digits[2]}-${digits[3]}` : posted;
    const label = readOfxTag(block, 'NAME') || readOfxTag(block, 'MEMO') || 'Transaction OFX';
    const reference = readOfxTag(block, 'FITID') || readOfxTag(block, 'REFNUM');
    const amount = readOfxTag(block, 'TRNAMT');
    if (date !== '' && amount !== '') rows.push([date, label, reference, amount]);
  }
  return rows;
}

// ---- QIF -----------------------------------------------------------------------

/**
 * The header row, then one row per record that has a date and an amount. A
 * record ends at a line that is exactly "^"; each line is trimmed and read by
 * its first letter: D date, P label, C reference, N reference unless one is
 * set, T amount. Values are kept as written.
 */
export function readQifStatement(text: string): string[][] {
  const rows = [READER_HEADER_ROW.slice()];
  let date = '';
  let label = '';
  let reference = '';
  let amount = '';
  const close = () => {
    if (date !== '' && amount !== '') rows.push([date, label, reference, amount]);
    date = label = reference = amount = '';
  };
  for (const raw of normaliseLineEnds(text).split('\n')) {
    const line = raw.trim();
    if (line === '^') {
      close();
      continue;
    }
    const value = line.slice(1).trim();
    switch (line[0]) {
      case 'D':
        date = value;
        break;
      case 'P':
        label = value;
        break;
      case 'C':
        reference = value;
        break;
      case 'N':
        if (reference === '') reference = value;
        break;
      case 'T':
        amount = value;
        break;
    }
  }
  close();
  return rows;
}

// ---- columns -------------------------------------------------------------------

/** Lower case, accents removed (canonical decomposition, combining marks dropped), trimmed. */
export function foldHeaderText(text: string): string {
  return text
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .trim();
}

const DATE_KEYWORDS = ['date', 'jour', 'operation'];
const AMOUNT_KEYWORDS = ['montant', 'amount', 'somme'];
const REFERENCE_KEYWORDS = ['reference', 'ref', 'id'];

const TARGETS: { key: keyof ColumnMapping; keywords: string[]; fallback: number }[] = [
  { key: 'dateCol', keywords: DATE_KEYWORDS, fallback: 0 },
  { key: 'labelCol', keywords: ['libelle', 'description', 'label', 'intitule'], fallback: 1 },
  { key: 'refCol', keywords: REFERENCE_KEYWORDS, fallback: 2 },
  { key: 'amountCol', keywords: AMOUNT_KEYWORDS, fallback: 3 },
];

function findColumn(folded: string[], keywords: string[]): number {
  return folded.findIndex((cell) => keywords.some((keyword) => cell.includes(keyword)));
}

/**
 * Whether the cells name a date column and, in another cell, an amount, debit
 * or credit column, with at least three cells holding a value: what makes a
 * line the header. One cell naming both (a title "Opérations créditées"), or a
 * pair "Date d'arrêté;Solde créditeur", does not.
 */
export function isHeaderLine(cells: string[]): boolean {
  if (cells.filter((cell) => cell !== '').length < 3) return false;
  const folded = cells.map(foldHeaderText);
  const amountKeywords = [...AMOUNT_KEYWORDS, 'debit', 'credit'];
  return folded.some(
    (cell, at) =>
      DATE_KEYWORDS.some((keyword) => cell.includes(keyword)) &&
      folded.some((other, otherAt) => otherAt !== at && amountKeywords.some((keyword) => other.includes(keyword))),
  );
}

/** The header cell of the debit and of the credit column, when the header has them. */
function debitCreditColumns(header: string[]): { debit: number; credit: number } {
  const folded = header.map(foldHeaderText);
  return { debit: findColumn(folded, ['debit']), credit: findColumn(folded, ['credit']) };
}

/** The amount choices of the header: its cells, and "Credit - Debit" when both columns exist. */
export function amountChoices(header: string[]): string[] {
  const { debit, credit } = debitCreditColumns(header);
  return debit >= 0 && credit >= 0 ? [...header, CREDIT_MINUS_DEBIT] : header.slice();
}

/** The reference choices of the header: its cells, and "(aucune)". */
export function referenceChoices(header: string[]): string[] {
  return header.includes(NO_REFERENCE) ? header.slice() : [NO_REFERENCE, ...header];
}

/**
 * For each target, the first header cell whose folded text holds one of its
 * keywords, else the cell at its fallback position, else the first cell. With
 * separate debit and credit columns and no amount column, the amount is the
 * credit less the debit. No reference column gives "(aucune)", except for a
 * first-line header of four cells or more, whose reference stays at its
 * fallback position: those files were always read so, and the duplicate key of
 * their lines must not change from one import to the next.
 */
export function guessColumnMapping(header: string[], firstLine = true): ColumnMapping {
  const folded = header.map(foldHeaderText);
  const pick = (keywords: string[], fallback: number): string => {
    const found = findColumn(folded, keywords);
    if (found >= 0) return header[found];
    return header[fallback] ?? header[0] ?? '';
  };
  const mapping = {} as ColumnMapping;
  for (const target of TARGETS) mapping[target.key] = pick(target.keywords, target.fallback);
  if (findColumn(folded, REFERENCE_KEYWORDS) < 0 && !(firstLine && header.length >= 4)) mapping.refCol = NO_REFERENCE;
  if (findColumn(folded, AMOUNT_KEYWORDS) < 0) {
    const { debit, credit } = debitCreditColumns(header);
    if (debit >= 0 && credit >= 0) mapping.amountCol = CREDIT_MINUS_DEBIT;
    else if (debit >= 0 || credit >= 0) mapping.amountCol = header[Math.max(debit, credit)];
  }
  return mapping;
}

// ---- amounts -------------------------------------------------------------------

/**
 * An amount cell as the import reads it: quotes, blanks (no-break ones
 * included), "€" and "EUR" removed, and when both "." and "," occur the
 * earlier one is a thousands mark and goes ("1 234,56 €" → "1234,56").
 */
export function cleanAmountText(cell: string): string {
  let text = cell.replace(/["\s\u00a0\u202f]/g, '').replace(/€|EUR/gi, '');
  const point = text.lastIndexOf('.');
  const comma = text.lastIndexOf(',');
  if (point >= 0 && comma >= 0) text = text.replace(point > comma ? /,/g : /\./g, '');
  return text;
}

const DECIMAL = /^([+-]?)(\d*)(?:[.,](\d{0,2}))?$/;

/** The largest amount the import keeps, in cents (2^53 - 1). */
const MAX_CENTS = 9007199254740991n;

/**
 * A decimal amount text in euros as cents, as the import stores it; null when
 * it does not read. A statement holds no fraction of a cent and no exponent:
 * "1.234", "12,345" or "1e9" is a misread column, never rounded.
 */
export function amountCents(text: string): bigint | null {
  const match = DECIMAL.exec(text);
  if (!match) return null;
  const [, sign, whole = '', fraction = ''] = match;
  if (whole === '' && fraction === '') return null;
  const euros = whole.replace(/^0+/, '');
  // Past 14 digits of euros the cents exceed what the import keeps.
  if (euros.length > 14) return null;
  const cents = BigInt(euros || '0') * 100n + BigInt(fraction.padEnd(2, '0'));
  if (cents > MAX_CENTS) return null;
  return sign === '-' ? -cents : cents;
}

function centsText(cents: bigint): string {
  const negative = cents < 0n;
  const magnitude = (negative ? -cents : cents).toString().padStart(3, '0');
  return `${negative ? '-' : ''}${magnitude.slice(0, -2)}.${magnitude.slice(-2)}`;
}

/** An amount as sent, and the cell shown when it does not read. */
interface AmountField {
  text: string;
  shown: string;
}

/** |credit| − |debit|, exactly; an empty side counts as 0, an unreadable one is sent as written. */
function creditMinusDebit(debitCell: string, creditCell: string): AmountField {
  const debitText = cleanAmountText(debitCell);
  const creditText = cleanAmountText(creditCell);
  if (debitText === '' && creditText === '') return { text: '', shown: '' };
  const debit = debitText === '' ? 0n : amountCents(debitText);
  const credit = creditText === '' ? 0n : amountCents(creditText);
  if (debit === null) return { text: debitText, shown: debitCell };
  if (credit === null) return { text: creditText, shown: creditCell };
  const abs = (n: bigint) => (n < 0n ? -n : n);
  const text = centsText(abs(credit) - abs(debit));
  return { text, shown: text };
}

// ---- dates -----------------------------------------------------------------------

const DAY_NUMBERS = /^(\d+)([/.-])(\d+)\2(\d+)/;

/**
 * How a statement's date reads, as the import reads it. Three numbers joined
 * by one separator ("/", "." or "-") are a day: day, month and a year of two
 * or four digits, or a four-digit year first, then nothing or a time. Numbers
 * naming no calendar day ("31/02/2026", "00/00/0000", "2026-13-45") are
 * impossible; any other text is free text.
 */
export function readStatementDate(text: string): 'day' | 'impossible' | 'free' {
  const match = DAY_NUMBERS.exec(text);
  if (!match) return 'free';
  const [, first, , monthText, last] = match;
  const [yearText, dayText] = first.length === 4 ? [first, last] : [last, first];
  if (dayText.length > 2 || monthText.length > 2 || (yearText.length !== 4 && yearText.length !== 2)) {
    return 'impossible';
  }
  // A two-digit year is of this century; there is no year 0.
  const year = Number(yearText) + (yearText.length === 2 ? 2000 : 0);
  const month = Number(monthText);
  const day = Number(dayText);
  if (year === 0 || month < 1 || month > 12 || day < 1) return 'impossible';
  const leap = (year % 4 === 0 && year % 100 !== 0) || year % 400 === 0;
  const days = [31, leap ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31][month - 1];
  return day <= days ? 'day' : 'impossible';
}

// ---- the normalised statement -----------------------------------------------------

/** A value as one field: a ";" would cut it and a line end would split the line. */
function fieldText(value: string): string {
  return value.replace(/;/g, ',').replace(/[\r\n]+/g, ' ');
}

/** A row left out of the normalised statement: its number (1 is the first after the header) and why. */
export interface LeftOutLine {
  line: number;
  reason: string;
}

export interface NormalisedStatement {
  /** The header line, then one line per sound row. */
  text: string;
  /** For each line of the text after the header, the row it came from. */
  lineRows: number[];
  /** The rows the import would refuse, in order. */
  leftOut: LeftOutLine[];
}

/** Why the import would refuse a line of these values, or null. */
function lineProblem(date: string, amount: string, shownAmount: string): string | null {
  if (date === '') return 'date absente';
  if (readStatementDate(date) === 'impossible') return `date impossible (${date})`;
  if (amount === '') return 'montant absent';
  if (amountCents(amount) === null) return `montant impossible (${shownAmount})`;
  return null;
}

/**
 * The normalised statement: the header line, then for each row after row 0
 * its date, label, reference and amount, joined by ";". Rows whose four values
 * are empty are left out unsaid; rows whose date is missing or names no day,
 * or whose amount is missing or does not read, are left out and named.
 */
export function normaliseStatement(rows: string[][], mapping: ColumnMapping): NormalisedStatement {
  if (rows.length === 0) return { text: '', lineRows: [], leftOut: [] };
  const header = rows[0];
  const column = (name: string) => header.indexOf(name);
  const dateIndex = column(mapping.dateCol);
  const labelIndex = column(mapping.labelCol);
  const refIndex = column(mapping.refCol);
  const { debit, credit } = debitCreditColumns(header);
  const byDebitCredit = mapping.amountCol === CREDIT_MINUS_DEBIT && !header.includes(CREDIT_MINUS_DEBIT);
  const amountIndex = column(mapping.amountCol);
  const cell = (row: string[], index: number) => (index >= 0 ? (row[index] ?? '') : '');

  const lines = [STATEMENT_HEADER];
  const lineRows: number[] = [];
  const leftOut: LeftOutLine[] = [];
  for (let at = 1; at < rows.length; at++) {
    const row = rows[at];
    const amount = byDebitCredit
      ? creditMinusDebit(cell(row, debit), cell(row, credit))
      : { text: cleanAmountText(cell(row, amountIndex)), shown: cell(row, amountIndex).trim() };
    const values = [cell(row, dateIndex), cell(row, labelIndex), cell(row, refIndex), amount.text].map(fieldText);
    if (values.every((value) => value === '')) continue;
    const problem = lineProblem(values[0].trim(), values[3].trim(), amount.shown);
    if (problem !== null) {
      leftOut.push({ line: at, reason: problem });
      continue;
    }
    lines.push(values.join(';'));
    lineRows.push(at);
  }
  return { text: lines.join('\n'), lineRows, leftOut };
}

/** The text of the normalised statement alone. */
export function buildNormalisedStatement(rows: string[][], mapping: ColumnMapping): string {
  return normaliseStatement(rows, mapping).text;
}

/** "Ligne 3 ignorée : date impossible (31/02/2026)." */
export function leftOutText(line: LeftOutLine): string {
  return `Ligne ${line.line} ignorée : ${line.reason}.`;
}

/** The preview's lines on the rows left out: each named, up to `named` of them, then a count of the rest. */
export function leftOutTexts(leftOut: LeftOutLine[], named = 100): string[] {
  const texts = leftOut.slice(0, named).map(leftOutText);
  if (leftOut.length > named) texts.push(`… et ${leftOut.length - named} autre(s) ligne(s) ignorée(s).`);
  return texts;
}

/** The rows an import refused: those left out before sending, and those of the sent lines it refused. */
export function refusedRows(statement: NormalisedStatement, rejectedLines: number[]): number[] {
  const rows = new Set(statement.leftOut.map((left) => left.line));
  for (const line of rejectedLines) rows.add(statement.lineRows[line - 1] ?? line);
  return [...rows].sort((a, b) => a - b);
}

/** The number of operation lines, and their total in euros (what does not read counts 0). */
export function summariseStatement(statement: string): StatementSummary {
  const lines = statement.split('\n').filter((line) => line.trim() !== '');
  let total = 0n;
  for (const line of lines.slice(1)) {
    const amount = line.split(';')[3] ?? '';
    total += amountCents(amount.trim()) ?? 0n;
  }
  return { lineCount: Math.max(0, lines.length - 1), totalAmount: Number(total) / 100 };
}

// ---- a file -----------------------------------------------------------------------

export type StatementReading =
  | { ok: true; format: StatementFormat; rows: string[][]; mapping: ColumnMapping; skippedLines: number }
  | { ok: false; message: string };

/**
 * Whether a header gives enough columns: four cells, as always, or three that
 * name a date and an amount (date, label, amount: a statement without reference).
 */
function enoughColumns(header: string[]): boolean {
  return header.length >= 4 || isHeaderLine(header);
}

/** Reads a chosen file, with the checks the page makes before it keeps the reading. */
export function readStatementFile(bytes: Uint8Array, fileName: string): StatementReading {
  if (bytes.length > MAX_STATEMENT_BYTES) return { ok: false, message: TOO_LARGE_TEXT };
  const text = decodeStatementBytes(bytes);
  const format = detectStatementFormat(text, fileName);
  const { rows, skippedLines } =
    format === 'ofx'
      ? { rows: readOfxStatement(text), skippedLines: 0 }
      : format === 'qif'
        ? { rows: readQifStatement(text), skippedLines: 0 }
        : readCsvStatement(text);
  if (rows.length === 0) return { ok: false, message: EMPTY_FILE_TEXT };
  if (!enoughColumns(rows[0])) return { ok: false, message: TOO_FEW_COLUMNS_TEXT };
  return { ok: true, format, rows, mapping: guessColumnMapping(rows[0], skippedLines === 0), skippedLines };
}

/** The preview's sentence on the title lines left out, when there were any. */
export function skippedLinesText(count: number): string | null {
  return count > 0 ? `${count} ligne(s) ignorée(s) avant l'en-tête des colonnes.` : null;
}

/** The preview's rows after the header: at most ten. */
export function previewRowCount(rows: string[][]): number {
  return Math.min(10, Math.max(0, rows.length - 1));
}
