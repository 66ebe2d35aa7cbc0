// What the bank page shows of imports and transactions: state badges, import
// choices, the import's report and the list's count and sum.

import type { BankImportResult, BankStatementImport, BankTransaction, BankTransactionDetail } from '../../api';
import type { SelectChoice } from '../../shell/fields';
import { formatEuro } from '../../shell/format';

/** A choice shown as its value. */
export function sameChoice(value: string): SelectChoice {
  return { value, label: value };
}

/** A select's value as an id, or null for the empty choice. */
export function idOf(value: string): number | null {
  return value === '' ? null : Number(value);
}

/** An id as a select's value, the empty choice for null. */
export function idValue(id: number | null): string {
  return id === null ? '' : String(id);
}

export interface StatusBadge {
  label: string;
  className: string;
}

const BADGE = 'badge';

const STATUS_BADGES: Record<string, StatusBadge> = {
  matched: { label: 'Rapproche automatiquement', className: `${BADGE} bg-green-100 text-green-800` },
  rent_paid: { label: 'Loyer paye', className: `${BADGE} bg-emerald-100 text-emerald-800` },
  partial_payment: { label: 'Paiement partiel', className: `${BADGE} bg-orange-100 text-orange-800` },
  rent_gap: { label: 'Ecart montant', className: `${BADGE} bg-fuchsia-100 text-fuchsia-800` },
  matched_manual: { label: 'Rapproche manuellement', className: `${BADGE} bg-blue-100 text-blue-800` },
  charge_detected: { label: 'Charge detectee', className: `${BADGE} bg-amber-100 text-amber-800` },
  ignored: { label: 'Ignore', className: `${BADGE} bg-gray-100 text-gray-700` },
  duplicate: { label: 'Doublon', className: `${BADGE} bg-rose-100 text-rose-800` },
  unrecognized: { label: 'Non reconnu', className: `${BADGE} bg-yellow-100 text-yellow-800` },
  partial: { label: 'A verifier', className: `${BADGE} bg-yellow-100 text-yellow-800` },
  unmatched: { label: 'A verifier', className: `${BADGE} bg-yellow-100 text-yellow-800` },
};

/** The badge of a matching state; an unknown state shows as "unmatched". */
export function statusBadge(status: string): StatusBadge {
  return Object.hasOwn(STATUS_BADGES, status) ? STATUS_BADGES[status] : STATUS_BADGES.unmatched;
}

/** "#3 — manual_csv (12 lignes)". */
export function importChoiceLabel(item: BankStatementImport): string {
  return `#${item.id} — ${item.file_name} (${item.row_count} lignes)`;
}

/** An amount in cents in the French currency form. */
export function formatCents(cents: number): string {
  return formatEuro(cents / 100);
}

/** "{n} transaction(s) - {sum}", the sum taken in whole cents. */
export function transactionsSummary(transactions: BankTransaction[]): string {
  const cents = transactions.reduce((sum, t) => sum + t.amount_cents, 0);
  return `${transactions.length} transaction(s) - ${formatCents(cents)}`;
}

/** At most this many refused line numbers are named; the count says the rest. */
const NAMED_LINES = 20;

/** The import's report; refused lines make it a warning that names them. */
export function importReport(result: BankImportResult): { warning: boolean; message: string } {
  const counts = `${result.imported_count} ligne(s) importee(s), ${result.duplicate_count} doublon(s) detecte(s)`;
  const rejected = result.rejected_lines ?? [];
  if (rejected.length === 0) return { warning: false, message: `${counts}.` };
  const named = rejected.slice(0, NAMED_LINES).join(', ') + (rejected.length > NAMED_LINES ? ', …' : '');
  return { warning: true, message: `${counts}, ${rejected.length} ligne(s) rejetee(s) (lignes ${named}).` };
}

/** States from which a transaction may be assigned by hand. */
const ASSIGNABLE = new Set(['unmatched', 'unrecognized', 'charge_detected', 'partial_payment', 'rent_gap']);

export function canAssociate(status: string): boolean {
  return ASSIGNABLE.has(status);
}

/** What the three rule questions are prefilled with for a transaction. */
export function rulePromptDefaults(t: BankTransaction): {
  keyword: string;
  targetStatus: string;
  assignmentType: string;
} {
  const debit = t.amount_cents < 0;
  return {
    keyword: Array.from(t.label).slice(0, 40).join(''),
    targetStatus: debit ? 'charge_detected' : 'rent_paid',
    assignmentType: debit ? 'charge' : 'rent',
  };
}

/** The kind a manual association starts with: rent for money received, else charge. */
export function initialAssociationKind(t: BankTransaction): 'rent' | 'charge' {
  return t.amount_cents > 0 ? 'rent' : 'charge';
}

/** The link lines of a detail, each only when present and not empty. */
export function detailLinkLines(detail: BankTransactionDetail): { label: string; value: string }[] {
  const lines: [string, string | null][] = [
    ['Locataire:', detail.locataire_nom],
    ['Mois loyer:', detail.mois],
    ['Lot:', detail.lot_reference],
    ['Categorie charge:', detail.charge_category],
    ['Note:', detail.assignment_note],
  ];
  return lines
    .filter(([, value]) => value !== null && value !== '')
    .map(([label, value]) => ({ label, value: value as string }));
}

/** The targets a rule may give, with their labels. */
export const RULE_TARGETS: { value: string; label: string }[] = [
  { value: 'charge_detected', label: 'Charge detectee' },
  { value: 'rent_paid', label: 'Loyer paye' },
  { value: 'matched_manual', label: 'Rapproche manuellement' },
  { value: 'ignored', label: 'Ignore' },
];
