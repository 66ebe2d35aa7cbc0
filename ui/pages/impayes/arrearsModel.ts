// What the arrears page shows: the severity badges and the texts of its three steps.

export type BadgeTone = 'red' | 'amber' | 'blue' | 'grey';

export interface SeverityBadge {
  label: string;
  tone: BadgeTone;
}

const SEVERITIES = new Map<string, SeverityBadge>([
  ['high', { label: 'Élevée', tone: 'red' }],
  ['medium', { label: 'Moyenne', tone: 'amber' }],
  ['low', { label: 'Faible', tone: 'blue' }],
]);

/** "high" → "Élevée" on red, "medium" → "Moyenne" on amber, "low" → "Faible" on blue; any other code as it is, on grey. */
export function severityBadge(code: string): SeverityBadge {
  return SEVERITIES.get(code) ?? { label: code, tone: 'grey' };
}

export const syncedText = (count: number) => `${count} dossier(s) impayés créés.`;
export const preparedText = (count: number) => `${count} relance(s) en attente d'envoi.`;
export const sentText = (count: number) => `${count} relance(s) envoyée(s) par email.`;
