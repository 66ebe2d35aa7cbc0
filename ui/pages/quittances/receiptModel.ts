// What the receipts page decides without the back end: the actions a row
// offers, the badge of a state label, and the default month and years.

export { monthKey as currentMonthKey } from '../../shell/format';

export type ReceiptAction = 'pdf' | 'email' | 'valider' | 'archiver' | 'supprimer';

export const ACTION_LABELS: Record<ReceiptAction, string> = {
  pdf: 'PDF',
  email: 'Email',
  valider: 'Valider',
  archiver: 'Archiver',
  supprimer: 'Supprimer',
};

/** The buttons of a receipt row, in display order, by its state id. */
export function receiptActions(etatId: number): ReceiptAction[] {
  switch (etatId) {
    case 1:
      return ['pdf', 'valider', 'supprimer'];
    case 2:
      return ['pdf', 'email', 'supprimer'];
    case 3:
      return ['pdf', 'archiver'];
    default:
      return ['pdf'];
  }
}

/** The pill class of a state label; the first matching word wins. */
export function receiptBadgeClass(label: string): string {
  const text = label.toLowerCase();
  if (text.includes('gén') || text.includes('gen')) return 'badge-generee';
  if (text.includes('valid')) return 'badge-signee';
  if (text.includes('env')) return 'badge-envoyee';
  if (text.includes('arch')) return 'badge-archivee';
  return 'badge';
}

/** The year filter's choices: previous, current and next year. */
export function yearChoices(now: Date): string[] {
  const year = now.getFullYear();
  return [year - 1, year, year + 1].map(String);
}
