import type { CalendarEvent } from '../../api';

const DAY_MS = 86_400_000;

function localMidnight(date: Date): Date {
  return new Date(date.getFullYear(), date.getMonth(), date.getDate());
}

/** The local day a "YYYY-MM-DD" text names; null for any other text or a day that does not exist. */
export function readDay(text: string): Date | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(text);
  if (!match) return null;
  const [year, month, day] = [Number(match[1]), Number(match[2]), Number(match[3])];
  const date = new Date(year, month - 1, day);
  if (date.getFullYear() !== year || date.getMonth() !== month - 1 || date.getDate() !== day) return null;
  return date;
}

/** Whole days from today (local) to the due date, rounded so that a daylight-saving hour does not count. */
export function dayCount(dueDate: string, now: Date): number | null {
  const due = readDay(dueDate);
  if (!due) return null;
  return Math.round((due.getTime() - localMidnight(now).getTime()) / DAY_MS);
}

export type PillTone = 'grey' | 'red' | 'orange' | 'amber' | 'green';

export function statusPill(days: number | null): { text: string; tone: PillTone } {
  if (days === null) return { text: 'Date invalide', tone: 'grey' };
  if (days < 0) return { text: `Expiré (${-days} j)`, tone: 'red' };
  if (days === 0) return { text: "Aujourd'hui", tone: 'orange' };
  if (days <= 7) return { text: `Sous ${days} j`, tone: 'amber' };
  return { text: `${days} j restants`, tone: 'green' };
}

export interface DatedEvent extends CalendarEvent {
  days: number | null;
}

/** The events with their day counts, nearest first; those without a count last, the answer's order kept. */
export function datedEvents(events: CalendarEvent[], now: Date): DatedEvent[] {
  const dated = events.map((event) => ({ ...event, days: dayCount(event.due_date, now) }));
  return dated.sort((a, b) => {
    if (a.days === null || b.days === null) return a.days === null ? (b.days === null ? 0 : 1) : -1;
    return a.days - b.days;
  });
}

export type CalendarFilter = 'all' | 'expired' | 'week' | 'month' | 'documents';

export const FILTERS: { id: CalendarFilter; label: string; active: string }[] = [
  { id: 'all', label: 'Tous', active: 'bg-blue-600 text-white border-blue-600' },
  { id: 'expired', label: 'Expirés', active: 'bg-red-600 text-white border-red-600' },
  { id: 'week', label: '7 jours', active: 'bg-amber-500 text-white border-amber-500' },
  { id: 'month', label: '30 jours', active: 'bg-green-600 text-white border-green-600' },
  { id: 'documents', label: 'Documents', active: 'bg-slate-800 text-white border-slate-800' },
];

export function keeps(filter: CalendarFilter, event: DatedEvent): boolean {
  const d = event.days;
  switch (filter) {
    case 'all':
      return true;
    case 'expired':
      return d !== null && d < 0;
    case 'week':
      return d !== null && d >= 0 && d <= 7;
    case 'month':
      return d !== null && d >= 0 && d <= 30;
    case 'documents':
      return event.event_type.startsWith('document_');
  }
}

export function chipLabel(filter: CalendarFilter, total: number): string {
  const chip = FILTERS.find((f) => f.id === filter);
  const label = chip ? chip.label : filter;
  return filter === 'all' ? `${label} (${total})` : label;
}

/** "05/03/2025" for a day, the stored text otherwise. */
export function dueDateCell(event: DatedEvent): string {
  if (event.days === null) return event.due_date;
  const [year, month, day] = event.due_date.split('-');
  return `${day}/${month}/${year}`;
}

const TYPE_LABELS: Record<string, string> = {
  impaye: 'Impayé',
  document_travaux: 'Document travaux',
  document_contrat: 'Document contractuel',
  administratif: 'Administratif',
  financier: 'Financier',
  manual: 'Manuel',
};

const SOURCE_LABELS: Record<string, string> = {
  arrears: 'Impayés',
  work_documents: 'Docs travaux',
  contract_document: 'Docs contractuels',
  manual: 'Saisie manuelle',
};

export const typeLabel = (code: string): string => (Object.hasOwn(TYPE_LABELS, code) ? TYPE_LABELS[code] : code);
export const sourceLabel = (code: string): string => (Object.hasOwn(SOURCE_LABELS, code) ? SOURCE_LABELS[code] : code);

export const EVENT_TYPES = [
  { value: 'manual', label: 'Manuel' },
  { value: 'administratif', label: 'Administratif' },
  { value: 'financier', label: 'Financier' },
] as const;
