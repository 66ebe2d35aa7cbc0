// Amounts as a French landlord types them: "1 200,50", "1.200,50", "1200.5", "12 €".

const LEADING_NUMBER = /^-?\d*(?:\.\d*)?/;

/**
 * Reads a typed amount; what cannot be read is 0.
 *
 * With a comma in the text, the comma is the decimal mark and points and blanks
 * (no-break spaces included) only group thousands. Without one, blanks are
 * dropped and a point is the decimal mark. Then every character but digits,
 * points and minus signs goes, and the longest leading decimal number counts.
 */
export function parseDecimalInput(text: string): number {
  let cleaned = text.replace(/\s/g, '');
  if (cleaned.includes(',')) cleaned = cleaned.replace(/\./g, '');
  cleaned = cleaned.replace(',', '.').replace(/[^\d.-]/g, '');
  const leading = LEADING_NUMBER.exec(cleaned)?.[0] ?? '';
  const value = Number.parseFloat(leading);
  // NaN (nothing readable) and -0 both become 0.
  return value || 0;
}
