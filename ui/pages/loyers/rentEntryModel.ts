// What the rent entry page computes from its state, kept apart from the page
// so that it can be tested without a browser. Amounts are summed in whole
// cents: the stored amounts hold whole cents, and so do the figures shown.
import type { Depense, Locataire, LoyerForm, LoyerMensuel, Lot, RentPeriod } from '../../api';
import { amountText, readDecimalInput } from '../../shell/numberText';
import { PAYMENT_METHODS } from '../../shell/paymentMethods';

export { dayKey, monthKey } from '../../shell/format';

export const PAIEMENT_MOYENS = PAYMENT_METHODS;

export const DEFAULT_PAIEMENT_MOYEN = 'virement';

/**
 * The amount in whole cents, halves away from zero as the amount reads in
 * decimal (1.005 gives 101, -0.125 gives -13).
 */
export function toCents(amount: number): number {
  if (!Number.isFinite(amount)) return 0;
  const text = Math.abs(amount).toString();
  // Exponent forms are below a thousandth of a cent or far beyond any rent.
  if (text.includes('e')) return Math.abs(amount) < 1 ? 0 : Math.sign(amount) * Math.round(Math.abs(amount) * 100);
  const [whole, decimals = ''] = text.split('.');
  const kept = `${decimals}00`.slice(0, 2);
  const roundUp = decimals.length > 2 && decimals[2] >= '5';
  const cents = Number(whole) * 100 + Number(kept) + (roundUp ? 1 : 0);
  return cents === 0 ? 0 : Math.sign(amount) * cents;
}

export function fromCents(cents: number): number {
  return cents === 0 ? 0 : cents / 100;
}

export function roundCents(amount: number): number {
  return fromCents(toCents(amount));
}

/** An amount box's text read the French way ("1 200,50"); empty or unreadable text counts as 0. */
export function parseAmountInput(text: string): number {
  return readDecimalInput(text) ?? 0;
}

/** An amount as its box shows it, to the cent: 440 → "440,00", 12.5 → "12,50", 0 → "" (the box's placeholder shows "0"). */
export function amountInputText(amount: number): string {
  return amountText(roundCents(amount));
}

export function isMonthKey(text: string): boolean {
  return /^\d{4}-(0[1-9]|1[0-2])$/.test(text);
}

/** The tenant's name, followed by its building and lot when its lot is known. */
export function tenantOptionLabel(tenant: Locataire, lots: readonly Lot[]): string {
  const lot = tenant.lot_id === null ? undefined : lots.find((l) => l.id === tenant.lot_id);
  return lot ? `${tenant.nom} (${lot.immeuble_nom} • ${lot.reference_code})` : tenant.nom;
}

export function findMonthRow(rows: readonly LoyerMensuel[], locataireId: number | null, mois: string) {
  if (locataireId === null) return undefined;
  return rows.find((r) => r.locataire_id === locataireId && r.mois === mois);
}

/** The tenant's period that the month falls in: the latest one starting at or before it. */
export function findPeriod(periods: readonly RentPeriod[], locataireId: number | null, mois: string) {
  let found: RentPeriod | undefined;
  for (const period of periods) {
    if (period.locataire_id !== locataireId || period.from_month > mois) continue;
    if (!found || period.from_month > found.from_month) found = period;
  }
  return found;
}

/** The fields of "Saisie mensuelle" that a reset fills; amounts as their box text. */
export interface PaymentFields {
  tenantAmount: string;
  cafAmount: string;
  fullPayment: boolean;
  paymentDate: string;
  paymentMethod: string;
}

export interface MonthInputs {
  tenant: Locataire | undefined;
  monthRow: LoyerMensuel | undefined;
  /** The tenant's period of the month, for a month not stored yet. */
  period?: RentPeriod | undefined;
  lines: readonly Depense[];
  /** The CAF box's text. */
  cafAmount: string;
}

export interface MonthFigures {
  /** The tenant receives a CAF share: the CAF box is shown. */
  cafShown: boolean;
  linesTotal: number;
  /** Rent + charges + lines: the stored month's own rent and charges, else its period's; 0 without a tenant. */
  monthTotal: number;
  /** The CAF share that a save sends. */
  cafInForce: number;
  /** "Paiement attendu locataire". */
  expectedFromTenant: number;
  totalDu: number;
  received: number;
  remainder: number;
  balance: number;
}

/**
 * The figures of the chosen month. A stored month is owed the rent and charges
 * it records; a month not yet stored, those of its period, which saving it
 * records (the tenant's present ones when no period is known). The CAF share
 * is the CAF box when it is shown; when it is hidden it is the share already
 * stored for the month, so that saving never erases an amount the page does
 * not show.
 */
export function monthFigures({ tenant, monthRow, period, lines, cafAmount }: MonthInputs): MonthFigures {
  const linesCents = lines.reduce((sum, line) => sum + toCents(line.montant), 0);
  const owed = monthRow ? { loyer: monthRow.loyer_du, charges: monthRow.charges_du } : (period ?? tenant);
  const totalCents = tenant && owed ? toCents(owed.loyer) + toCents(owed.charges) + linesCents : 0;
  const cafShown = tenant !== undefined && tenant.caf_fixe !== null;
  const cafCents = cafShown ? toCents(parseAmountInput(cafAmount)) : toCents(monthRow?.montant_caf ?? 0);
  const receivedCents = monthRow ? Math.max(0, toCents(monthRow.total_percu)) : 0;
  const remainderCents = Math.max(0, totalCents - receivedCents);
  const balanceCents = monthRow
    ? toCents(monthRow.encours_cumule)
    : Math.max(0, toCents(tenant?.encours_initial ?? 0) + remainderCents);
  return {
    cafShown,
    linesTotal: fromCents(linesCents),
    monthTotal: fromCents(totalCents),
    cafInForce: fromCents(cafCents),
    expectedFromTenant: fromCents(Math.max(0, totalCents - cafCents)),
    totalDu: monthRow ? roundCents(monthRow.total_du) : fromCents(totalCents),
    received: fromCents(receivedCents),
    remainder: fromCents(remainderCents),
    balance: fromCents(balanceCents),
  };
}

/** The payment fields for a month: as stored when the month has a row, else a full payment of what is due. */
export function resetPaymentFields(
  tenant: Locataire | undefined,
  monthRow: LoyerMensuel | undefined,
  monthTotal: number,
  today: string,
): PaymentFields {
  if (monthRow) {
    return {
      tenantAmount: amountInputText(monthRow.montant_locataire),
      cafAmount: amountInputText(monthRow.montant_caf),
      fullPayment: toCents(monthRow.reste_a_charge) <= 0,
      paymentDate: monthRow.paiement_date ?? today,
      paymentMethod: monthRow.paiement_moyen ?? DEFAULT_PAIEMENT_MOYEN,
    };
  }
  const caf = tenant?.caf_fixe ?? 0;
  return {
    tenantAmount: amountInputText(fromCents(Math.max(0, toCents(monthTotal) - toCents(caf)))),
    cafAmount: amountInputText(caf),
    fullPayment: true,
    paymentDate: today,
    paymentMethod: DEFAULT_PAIEMENT_MOYEN,
  };
}

export const FULL_PAYMENT_INCOMPLETE = 'Renseigne la date et le moyen de paiement complet';

export type SaveRequest = { ok: true; form: LoyerForm } | { ok: false; message: string };

/**
 * The month as "Enregistrer le mois" sends it. The stored comment goes back
 * unchanged: the page does not show it, and an absent comment would clear it.
 */
export function buildLoyerForm(
  locataireId: number,
  mois: string,
  fields: PaymentFields,
  figures: MonthFigures,
  monthRow: LoyerMensuel | undefined,
): SaveRequest {
  const caf = figures.cafInForce;
  const tenantAmount = fields.fullPayment
    ? fromCents(Math.max(0, toCents(figures.monthTotal) - toCents(caf)))
    : roundCents(parseAmountInput(fields.tenantAmount));
  if (fields.fullPayment && (fields.paymentDate === '' || fields.paymentMethod.trim() === '')) {
    return { ok: false, message: FULL_PAYMENT_INCOMPLETE };
  }
  return {
    ok: true,
    form: {
      locataire_id: locataireId,
      mois,
      montant_locataire: tenantAmount,
      montant_caf: caf,
      paiement_date: fields.paymentDate === '' ? null : fields.paymentDate,
      paiement_moyen: fields.paymentMethod === '' ? null : fields.paymentMethod,
      commentaire: monthRow?.commentaire ?? null,
    },
  };
}
