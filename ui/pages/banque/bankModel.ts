// What the bank page shows of imports and transactions: state badges, import
// choices, the import's report and the list's count and sum.

import type { BankImportResult, BankStatementImport, BankTransaction } from '../../api';
import { formatEuro } from '../../shell/format';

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
