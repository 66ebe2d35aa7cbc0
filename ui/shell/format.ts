// Display conventions shared by every page.

export const EMPTY = '—';

const euro = new Intl.NumberFormat('fr-FR', { style: 'currency', currency: 'EUR' });
const oneDecimal = new Intl.NumberFormat('fr-FR', { minimumFractionDigits: 1, maximumFractionDigits: 1 });

function isNumber(value: number | null | undefined): value is number {
  return typeof value === 'number' && Number.isFinite(value);
}

/** 1234.5 → "1 234,50 €" (French currency form). */
export function formatEuro(value: number | null | undefined): string {
  return isNumber(value) ? euro.format(value) : EMPTY;
}

const euroAmount = new Intl.NumberFormat('fr-FR', {
  style: 'currency',
  currency: 'EUR',
  minimumFractionDigits: 0,
  maximumFractionDigits: 2,
});

/** 1500 → "1 500 €", 1234.5 → "1 234,5 €": the French currency form without forced decimals. */
export function formatEuroAmount(value: number | null | undefined): string {
  return isNumber(value) ? euroAmount.format(value) : EMPTY;
}

/** An amount rounded to the cent, "+" before a positive one: 250.004 → "+250 €", -20 → "-20 €", 0 → "0 €". */
export function formatSignedEuro(value: number | null | undefined): string {
  if (!isNumber(value)) return EMPTY;
  const cents = Math.round(value * 100) / 100;
  // Never "-0 €".
  if (cents === 0) return euroAmount.format(0);
  return cents > 0 ? `+${euroAmount.format(cents)}` : euroAmount.format(cents);
}

/** 1234.5 → "1234.50 €" (two decimals with a point), for pages that keep to that form. */
export function formatAmount(value: number | null | undefined): string {
  return isNumber(value) ? `${value.toFixed(2)} €` : EMPTY;
}

/** 12.345 → "12,3 %". */
export function formatPercent(value: number | null | undefined): string {
  return isNumber(value) ? `${oneDecimal.format(value)} %` : EMPTY;
}

/**
 * A stored date ("2024-03-05", or "2024-03-05 14:07:09") as "05/03/2024",
 * read as written, without any time-zone shift. Other texts come back unchanged.
 */
export function formatDate(text: string | null | undefined): string {
  if (!text) return EMPTY;
  const day = text.split(/[ T]/, 1)[0];
  const parts = day.split('-');
  if (parts.length !== 3) return text;
  return `${parts[2]}/${parts[1]}/${parts[0]}`;
}

/** A stored timestamp ("2024-03-05 14:07:09") as "05/03/2024 14:07", as stored (no zone conversion). */
export function formatDateTime(text: string | null | undefined): string {
  if (!text) return EMPTY;
  const blank = text.indexOf(' ');
  if (blank === 0) return text;
  const date = blank < 0 ? text : text.slice(0, blank);
  const time = blank < 0 ? '' : text.slice(blank + 1);
  const shown = date.split('-').reverse().join('/');
  return time ? `${shown} ${time.slice(0, 5)}` : shown;
}

/** The text, or "—" when it is empty or missing. */
export function orDash(text: string | null | undefined): string {
  return text ? text : EMPTY;
}

const pad = (n: number): string => String(n).padStart(2, '0');

/** The local month of the date, "2025-03". */
export function monthKey(date: Date): string {
  return `${date.getFullYear()}-${pad(date.getMonth() + 1)}`;
}

/** The local calendar date, "2025-03-07". */
export function dayKey(date: Date): string {
  return `${monthKey(date)}-${pad(date.getDate())}`;
}
