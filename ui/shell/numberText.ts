// The text of a number box and the number it stands for.

/** A number box's text: empty or unreadable text is 0. */
export function readNumberText(text: string): number {
  const value = Number.parseFloat(text);
  return Number.isFinite(value) ? value : 0;
}

/** The typed text read as a decimal integer; an empty box reads as 0. */
export function parseIntegerInput(text: string): number {
  const value = Number.parseInt(text, 10);
  return Number.isNaN(value) ? 0 : value;
}

/** A number as a box first shows it: written plainly, 0 when it is not finite. */
export function plainNumber(value: number | null | undefined): string {
  return typeof value === 'number' && Number.isFinite(value) ? String(value) : '0';
}

/**
 * An amount as its box first shows it, as a landlord types it: a decimal comma, at least two
 * decimals and a blank between thousands ("430,50", "1 200,00"). A quantity with more decimals (a
 * surface, an index) keeps them up to six, so that a form saved untouched stores what it read;
 * what lies beyond six is the binary residue of a sum (0.1 + 0.2 shows "0,30"). Empty for 0
 * (and for what rounds to it), where the box's placeholder shows "0", so that a click and the
 * typed figure give that figure and not "0600".
 */
export function amountText(value: number | null | undefined): string {
  if (typeof value !== 'number' || !Number.isFinite(value)) return '';
  // Past 1e21 toFixed writes an exponent; no amount comes near.
  if (Math.abs(value) >= 1e21) return String(value);
  const fixed = Math.abs(value).toFixed(6);
  if (Number(fixed) === 0) return '';
  const [whole, fraction] = fixed.split('.');
  const decimals = fraction.replace(/0+$/, '').padEnd(2, '0');
  const grouped = whole.replace(/\B(?=(\d{3})+$)/g, ' ');
  return `${value < 0 ? '-' : ''}${grouped},${decimals}`;
}

/** A count (of months) as its box first shows it: "3", "1,5" with no decimals added; empty for 0. */
export function countText(value: number | null | undefined): string {
  return typeof value === 'number' && Number.isFinite(value) && value !== 0 ? String(value).replace('.', ',') : '';
}

/**
 * A decimal box's text: blanks trimmed, the first "," read as the point, empty text is 0,
 * and null for a text that is no number (the box then keeps its value).
 */
export function readDecimalText(text: string): number | null {
  const trimmed = text.trim().replace(',', '.');
  if (trimmed === '') return 0;
  const value = Number(trimmed);
  return Number.isFinite(value) ? value : null;
}

const LEADING_NUMBER = /^-?\d*(?:\.\d*)?/;

/** The longest leading decimal number of the text cleaned as `parseDecimalInput` says; NaN when there is none. */
function leadingDecimal(text: string): number {
  let cleaned = text.replace(/\s/g, '');
  if (cleaned.includes(',')) cleaned = cleaned.replace(/\./g, '');
  cleaned = cleaned.replace(',', '.').replace(/[^\d.-]/g, '');
  const leading = LEADING_NUMBER.exec(cleaned)?.[0] ?? '';
  return Number.parseFloat(leading);
}

/**
 * An amount as a French landlord types it ("1 200,50", "1.200,50", "1200.5", "12 €");
 * what cannot be read is 0.
 *
 * With a comma in the text, the comma is the decimal mark and points and blanks
 * (no-break spaces included) only group thousands. Without one, blanks are
 * dropped and a point is the decimal mark. Then every character but digits,
 * points and minus signs goes, and the longest leading decimal number counts.
 */
export function parseDecimalInput(text: string): number {
  // NaN (nothing readable) and -0 both become 0.
  return leadingDecimal(text) || 0;
}

// Digits with French or plain grouping and decimal marks, an optional sign before and euro sign after.
const DECIMAL_TEXT = /^[-+]?[\d\s.,]*\d[\d\s.,]*€?$/;

/**
 * A decimal box's text read as `parseDecimalInput` reads it, blank text being 0; null for a text
 * that is not a number written so ("12abc", "1O0", "abc") or too long to be finite, which a form
 * refuses rather than store the digits it happens to hold.
 */
export function readDecimalInput(text: string): number | null {
  const trimmed = text.trim();
  if (trimmed === '') return 0;
  if (!DECIMAL_TEXT.test(trimmed)) return null;
  const value = leadingDecimal(trimmed);
  return Number.isFinite(value) ? value || 0 : null;
}

/** What a form says when an amount field's text reads as no number. */
export function unreadAmountMessage(label: string): string {
  return `« ${label} » n'est pas un nombre.`;
}
