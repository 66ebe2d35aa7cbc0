// Days and months as a French landlord types and reads them ("05/03/2026", "mars 2026"), and as
// they are stored ("2026-03-05", "2026-03"). The date and month fields read every text through
// here, so that both engines (and any desktop locale) take the same keys for the same day.

const pad = (n: number): string => String(n).padStart(2, '0');

/** The months' names as shown, and the names they are read by (lower case, without accents). */
export const MONTH_NAMES = [
  'janvier',
  'février',
  'mars',
  'avril',
  'mai',
  'juin',
  'juillet',
  'août',
  'septembre',
  'octobre',
  'novembre',
  'décembre',
];
export const MONTH_SHORT_NAMES = [
  'janv.',
  'févr.',
  'mars',
  'avr.',
  'mai',
  'juin',
  'juil.',
  'août',
  'sept.',
  'oct.',
  'nov.',
  'déc.',
];
const PLAIN_MONTH_NAMES = MONTH_NAMES.map(plain);

/** The weekdays' initials, Monday first, as the calendar heads its columns. */
export const WEEKDAY_INITIALS = ['lu', 'ma', 'me', 'je', 've', 'sa', 'di'];

/** The years a field takes: anything outside is a typing slip ("0203" for 2023), not a date. */
const FIRST_YEAR = 1900;
const LAST_YEAR = 2199;

function plain(text: string): string {
  return text
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .toLowerCase();
}

/** A year typed with two digits: 00–69 are 2000–2069, 70–99 are 1970–1999. */
function fullYear(digits: string): number {
  const year = Number(digits);
  if (digits.length !== 2) return year;
  return year < 70 ? 2000 + year : 1900 + year;
}

export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

function dayKeyOf(year: number, month: number, day: number): string | null {
  if (!Number.isInteger(year) || year < FIRST_YEAR || year > LAST_YEAR) return null;
  if (month < 1 || month > 12) return null;
  if (day < 1 || day > daysInMonth(year, month)) return null;
  return `${year}-${pad(month)}-${pad(day)}`;
}

function monthKeyOf(year: number, month: number): string | null {
  if (!Number.isInteger(year) || year < FIRST_YEAR || year > LAST_YEAR) return null;
  if (month < 1 || month > 12) return null;
  return `${year}-${pad(month)}`;
}

const ISO_DAY = /^(\d{4})-(\d{1,2})-(\d{1,2})$/;
const FRENCH_DAY = /^(\d{1,2})[/.\- ](\d{1,2})[/.\- ](\d{4}|\d{2})$/;

/**
 * A typed day as it is stored ("2026-03-05"): "05/03/2026", "5/3/26", "05.03.2026",
 * "05032026", "050326" or "2026-03-05"; "" for a blank text; null for a text that names no
 * day of the calendar ("31/02/2026", "12/2026", "demain").
 */
export function readDayText(text: string): string | null {
  const typed = text.trim();
  if (typed === '') return '';
  const iso = ISO_DAY.exec(typed);
  if (iso) return dayKeyOf(Number(iso[1]), Number(iso[2]), Number(iso[3]));
  const french = FRENCH_DAY.exec(typed);
  if (french) return dayKeyOf(fullYear(french[3]), Number(french[2]), Number(french[1]));
  if (/^\d{8}$/.test(typed) || /^\d{6}$/.test(typed)) {
    return dayKeyOf(fullYear(typed.slice(4)), Number(typed.slice(2, 4)), Number(typed.slice(0, 2)));
  }
  return null;
}

/** A stored day ("2026-03-05", or with a time after it) as the field shows it, "05/03/2026"; "" for none. */
export function dayText(key: string | null | undefined): string {
  if (!key) return '';
  const iso = ISO_DAY.exec(key.split(/[ T]/, 1)[0]);
  return iso ? `${pad(Number(iso[3]))}/${pad(Number(iso[2]))}/${iso[1]}` : key;
}

const ISO_MONTH = /^(\d{4})-(\d{1,2})$/;
const FRENCH_MONTH = /^(\d{1,2})[/.\- ](\d{4}|\d{2})$/;
const NAMED_MONTH = /^([a-z]+)\.?\s*(\d{4}|\d{2})$/;

/** The month a typed name stands for (1–12): "mars", "Févr.", "fevrier", "juil"; null when none or several. */
function monthByName(name: string): number | null {
  if (name.length < 3) return null;
  const found = PLAIN_MONTH_NAMES.flatMap((full, index) => (full.startsWith(name) ? [index + 1] : []));
  return found.length === 1 ? found[0] : null;
}

/**
 * A typed month as it is stored ("2026-03"): "mars 2026", "Mars 26", "03/2026", "3/26",
 * "032026" or "2026-03"; "" for a blank text; null for a text that names no month.
 */
export function readMonthText(text: string): string | null {
  const typed = plain(text.trim());
  if (typed === '') return '';
  const iso = ISO_MONTH.exec(typed);
  if (iso) return monthKeyOf(Number(iso[1]), Number(iso[2]));
  const french = FRENCH_MONTH.exec(typed);
  if (french) return monthKeyOf(fullYear(french[2]), Number(french[1]));
  if (/^\d{6}$/.test(typed)) return monthKeyOf(Number(typed.slice(2)), Number(typed.slice(0, 2)));
  const named = NAMED_MONTH.exec(typed);
  if (named) {
    const month = monthByName(named[1]);
    return month === null ? null : monthKeyOf(fullYear(named[2]), month);
  }
  return null;
}

/** A stored month ("2026-03") as the field shows it, "mars 2026"; "" for none; another text as it is. */
export function monthText(key: string | null | undefined): string {
  if (!key) return '';
  const iso = ISO_MONTH.exec(key);
  if (!iso) return key;
  const month = Number(iso[2]);
  return month >= 1 && month <= 12 ? `${MONTH_NAMES[month - 1]} ${iso[1]}` : key;
}

/** What a form says when a date field's text names no day. */
export function unreadDateMessage(label: string): string {
  return `« ${label} » n'est pas une date (jj/mm/aaaa).`;
}

/** What a form says when a month field's text names no month. */
export function unreadMonthMessage(label: string): string {
  return `« ${label} » n'est pas un mois (mm/aaaa ou « mars 2026 »).`;
}

/** The days the calendar shows for a month: whole weeks from Monday, null for the cells outside the month. */
export function calendarWeeks(year: number, month: number): (number | null)[][] {
  // getUTCDay: 0 is Sunday; the week here starts on Monday.
  const lead = (new Date(Date.UTC(year, month - 1, 1)).getUTCDay() + 6) % 7;
  const cells: (number | null)[] = Array.from({ length: lead }, () => null);
  for (let day = 1; day <= daysInMonth(year, month); day++) cells.push(day);
  while (cells.length % 7 !== 0) cells.push(null);
  const weeks: (number | null)[][] = [];
  for (let i = 0; i < cells.length; i += 7) weeks.push(cells.slice(i, i + 7));
  return weeks;
}

/** The month before or after ("2026-01", -1 → "2025-12"), as year and month. */
export function shiftMonth(year: number, month: number, by: number): { year: number; month: number } {
  const index = year * 12 + (month - 1) + by;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}
