// Whether a tenancy runs, is under notice or has ended, by local calendar days.

export type TenancyStatus = 'Actif' | 'Préavis' | 'Parti';

export interface LeaseTerm {
  date_fin: string | null;
  preavis_mois: number | null;
}

const DEFAULT_NOTICE_MONTHS = 3;

/** A calendar day as a count of days, so that days compare as numbers whatever the time zone. */
function dayNumber(year: number, monthIndex: number, day: number): number {
  return Date.UTC(year, monthIndex, day) / 86_400_000;
}

/** "2025-05-31" (a time may follow) as its day number; null for anything that is not a real day. */
function readDay(text: string): { year: number; monthIndex: number; day: number } | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})(?:$|[T ])/.exec(text.trim());
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const check = new Date(Date.UTC(year, month - 1, day));
  if (check.getUTCMonth() !== month - 1 || check.getUTCDate() !== day) return null;
  return { year, monthIndex: month - 1, day };
}

/**
 * The status badge of a tenant from its lease. `today` is read as a local calendar day; the
 * end day itself still counts as part of the tenancy. The notice starts `preavis_mois` months
 * before the end (0 or missing counts as 3); a day the target month lacks rolls into the next
 * month, so 31 May less 3 months is 3 March (2 March in a leap year).
 */
export function tenancyStatus(lease: LeaseTerm | null | undefined, today: Date = new Date()): TenancyStatus {
  if (!lease?.date_fin) return 'Actif';
  const end = readDay(lease.date_fin);
  if (!end) return 'Actif';

  const now = dayNumber(today.getFullYear(), today.getMonth(), today.getDate());
  if (dayNumber(end.year, end.monthIndex, end.day) < now) return 'Parti';

  const months = lease.preavis_mois ? lease.preavis_mois : DEFAULT_NOTICE_MONTHS;
  const noticeStart = dayNumber(end.year, end.monthIndex - months, end.day);
  return now >= noticeStart ? 'Préavis' : 'Actif';
}

export const statusBadgeClass: Record<TenancyStatus, string> = {
  Actif: 'bg-green-100 text-green-700',
  Préavis: 'bg-orange-100 text-orange-700',
  Parti: 'bg-gray-200 text-gray-600',
};
