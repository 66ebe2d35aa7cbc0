// What the payment, receipt, document and history tabs compute from the
// tenant's months and receipts, apart from the display.

import type { PaymentHistory, PaymentHistoryEntry, Quittance } from '../../../api';
import { paymentMethodLabel } from '../../../shell/paymentMethods';

/** "Toutes" ("") is offered beside these: the current year and the five before it, newest first. */
export function paymentYears(now: Date): string[] {
  const year = now.getFullYear();
  return Array.from({ length: 6 }, (_, i) => String(year - i));
}

/** Each word of the text with a capital initial; the rest is left as it is. */
export function capitalizeWords(text: string): string {
  return text.replace(/(^|\s)(\S)/g, (_, blank: string, first: string) => blank + first.toUpperCase());
}

const monthFormat = new Intl.DateTimeFormat('fr-FR', { month: 'short', year: 'numeric' });

/** "2024-03" → "Mars 2024"; a text that is not a month comes back unchanged. */
export function monthLabel(mois: string): string {
  const found = /^(\d{4})-(\d{2})$/.exec(mois);
  if (!found) return mois;
  const month = Number(found[2]);
  if (month < 1 || month > 12) return mois;
  return capitalizeWords(monthFormat.format(new Date(Number(found[1]), month - 1, 1)));
}

export type PaymentStatus = { label: 'Soldé' | 'Partiel' | 'Impayé'; tone: 'green' | 'orange' | 'red' };

export function paymentStatus(entry: Pick<PaymentHistoryEntry, 'reste_a_charge' | 'total_percu'>): PaymentStatus {
  if (entry.reste_a_charge <= 0) return { label: 'Soldé', tone: 'green' };
  if (entry.total_percu > 0) return { label: 'Partiel', tone: 'orange' };
  return { label: 'Impayé', tone: 'red' };
}

export const hasComment = (entry: Pick<PaymentHistoryEntry, 'commentaire'>): boolean =>
  (entry.commentaire ?? '').trim() !== '';

/** The line of an empty payments table, with the chosen year when there is one. */
export function noPaymentText(year: string): string {
  return year ? `Aucun paiement enregistré pour ${year}.` : 'Aucun paiement enregistré.';
}

/** The receipts by month; a later receipt of the same month wins. */
export function receiptsByMonth(receipts: Quittance[]): Map<string, Quittance> {
  return new Map(receipts.map((q) => [q.mois, q]));
}

export const fileUrl = (path: string): string => `file://${path}`;

/** The receipts tab's badge colours: generated yellow, validated blue, sent green, the rest grey. */
export function receiptStateTone(label: string): string {
  switch (label) {
    case 'Générée':
      return 'bg-yellow-100 text-yellow-800';
    case 'Validée pour envoi':
      return 'bg-blue-100 text-blue-700';
    case 'Envoyée':
      return 'bg-green-100 text-green-700';
    default:
      return 'bg-gray-100 text-gray-700';
  }
}

/** The receipts that have a PDF, in list order (newest month first). */
export const documentsOf = (receipts: Quittance[]): Quittance[] => receipts.filter((q) => (q.pdf_path ?? '') !== '');

export type EventTag = 'Paiement' | 'Quittance' | 'Envoi';

export interface TenantEvent {
  id: string;
  time: Date;
  title: string;
  detail: string;
  tag: EventTag;
}

/**
 * Payments, then each receipt's generation and sending, newest first; the sort is stable so
 * that equal times keep that order. Times that do not read as a date are dropped.
 */
export function historyEvents(history: PaymentHistory, receipts: Quittance[]): TenantEvent[] {
  const events: (Omit<TenantEvent, 'time'> & { text: string })[] = [];
  for (const entry of history.entries) {
    if (!entry.paiement_date) continue;
    const moyen = entry.paiement_moyen ? paymentMethodLabel(entry.paiement_moyen) : 'Moyen non renseigné';
    events.push({
      id: `pay-${entry.id}`,
      text: entry.paiement_date,
      title: 'Paiement enregistré',
      detail: `${entry.mois} • ${entry.total_percu.toFixed(2)} € • ${moyen}`,
      tag: 'Paiement',
    });
  }
  for (const q of receipts) {
    if (q.date_gen) {
      events.push({
        id: `q-gen-${q.id}`,
        text: q.date_gen,
        title: 'Quittance générée',
        detail: `${q.mois} • ${q.etat_label}`,
        tag: 'Quittance',
      });
    }
    if (q.date_envoi) {
      events.push({
        id: `q-send-${q.id}`,
        text: q.date_envoi,
        title: 'Quittance envoyée',
        detail: `${q.mois} • envoi par email`,
        tag: 'Envoi',
      });
    }
  }
  return events
    .map(({ text, ...event }) => ({ ...event, time: new Date(text) }))
    .filter((event) => !Number.isNaN(event.time.getTime()))
    .sort((a, b) => b.time.getTime() - a.time.getTime());
}

const eventTimeFormat = new Intl.DateTimeFormat('fr-FR', {
  day: '2-digit',
  month: '2-digit',
  year: 'numeric',
  hour: '2-digit',
  minute: '2-digit',
});

/** "05/03/2024 14:07", in local time. */
export const formatEventTime = (time: Date): string => eventTimeFormat.format(time).replace(',', '');
