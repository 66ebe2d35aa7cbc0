// What the charges page computes without the back end: the months of a period,
// the checks of the invoice form, how leases and figures read, and its one load.
import type { BailOption, ChargeCategory, ChargeExpense, ChargeRegularization, Immeuble } from '../../api';
import { EMPTY } from '../../shell/format';
import type { LatestLine } from '../../shell/latest';
import { readDecimalInput } from '../../shell/numberText';

/** What the page shows, read together. */
export interface ChargeLists {
  categories: ChargeCategory[];
  expenses: ChargeExpense[];
  regularizations: ChargeRegularization[];
  leases: BailOption[];
  buildings: Immeuble[];
}

export const noChargeLists: ChargeLists = {
  categories: [],
  expenses: [],
  regularizations: [],
  leases: [],
  buildings: [],
};

/** The client functions the page reads its lists with. */
export interface ChargeReads {
  listChargeCategories(): Promise<ChargeCategory[]>;
  listChargeExpenses(): Promise<ChargeExpense[]>;
  listChargeRegularizations(): Promise<ChargeRegularization[]>;
  listBailOptions(): Promise<BailOption[]>;
  listImmeubles(): Promise<Immeuble[]>;
}

/**
 * The page's load: the five lists asked together and shown together, by the page's line of
 * reads, so that the lists of a load overtaken by a later one (after two quick saves) never
 * replace the later ones. Answers whether they were shown.
 */
export function loadChargeLists(
  line: LatestLine,
  reads: ChargeReads,
  show: (lists: ChargeLists) => void,
  fail: (reason: unknown) => void,
): Promise<boolean> {
  const read = async (): Promise<ChargeLists> => {
    const [categories, expenses, regularizations, leases, buildings] = await Promise.all([
      reads.listChargeCategories(),
      reads.listChargeExpenses(),
      reads.listChargeRegularizations(),
      reads.listBailOptions(),
      reads.listImmeubles(),
    ]);
    return { categories, expenses, regularizations, leases, buildings };
  };
  return line.apply(read, show, fail);
}

/**
 * The months "YYYY-MM" from the start's month to the end's, both included; none when either
 * text is shorter than a month, does not read as a year and a month from 1 to 12, or when the
 * end comes first.
 */
export function periodMonths(start: string, end: string): string[] {
  const read = (text: string): [number, number] | null => {
    if (text.length < 7) return null;
    const [year, month] = text.slice(0, 7).split('-').map(Number);
    if (!Number.isInteger(year) || !Number.isInteger(month) || month < 1 || month > 12) return null;
    return [year, month];
  };
  const from = read(start);
  const to = read(end);
  if (!from || !to) return [];
  const months: string[] = [];
  let [year, month] = from;
  while (year < to[0] || (year === to[0] && month <= to[1])) {
    months.push(`${year}-${String(month).padStart(2, '0')}`);
    month += 1;
    if (month > 12) {
      month = 1;
      year += 1;
    }
  }
  return months;
}

/** A decimal box's text as a number ("1 200,50", "0,6"; empty is 0), or null when it is no number. */
export const readDecimalField = readDecimalInput;

/** The text of a box that does not read as a number, naming the box. */
export const unreadableText = (field: string, text: string) => `${field} : « ${text.trim()} » n'est pas un nombre.`;

export const AMOUNT_FIELD = 'Montant TTC (€)';
export const RATIO_FIELD = 'Part récupérable (0 à 1)';
export const PROVISION_FIELD = 'Provisions appelées (€)';

export interface ExpenseInput {
  supplier: string;
  amount: string;
  ratio: string;
}

export type ExpenseCheck =
  { ok: true; supplier: string; amount: number; ratio: number } | { ok: false; message: string };

/** The invoice form's checks, in the order the user reads them; the values to send when they pass. */
export function checkExpense(input: ExpenseInput): ExpenseCheck {
  const supplier = input.supplier.trim();
  if (supplier === '') return { ok: false, message: 'Le fournisseur est obligatoire.' };
  const amount = readDecimalField(input.amount);
  if (amount === null) return { ok: false, message: unreadableText(AMOUNT_FIELD, input.amount) };
  if (!(amount > 0)) return { ok: false, message: 'Le montant doit être supérieur à 0.' };
  const ratio = readDecimalField(input.ratio);
  if (ratio === null) return { ok: false, message: unreadableText(RATIO_FIELD, input.ratio) };
  if (ratio < 0 || ratio > 1) return { ok: false, message: 'Le ratio récupérable doit être compris entre 0 et 1.' };
  return { ok: true, supplier, amount, ratio };
}

/** A recoverable share as a whole percentage: 0.7 → "70%". */
export const formatRatio = (ratio: number | null): string =>
  typeof ratio === 'number' && Number.isFinite(ratio) ? `${(ratio * 100).toFixed(0)}%` : EMPTY;

/** An amount with two decimals and a point: -87.5 → "-87.50". */
export const formatFigure = (value: number | null): string =>
  typeof value === 'number' && Number.isFinite(value) ? value.toFixed(2) : EMPTY;

/** A lease as the choice shows it: the tenant, then the lot when there is one. */
export function leaseLabel(option: BailOption): string {
  return option.lot_label ? `${option.locataire_nom} - ${option.lot_label}` : option.locataire_nom;
}

/** A lease in the history: its label and its dates when known, or its number when it is not among the options. */
export function historyLeaseLabel(bailId: number, options: BailOption[]): string {
  const option = options.find((o) => o.bail_id === bailId);
  if (!option) return `Bail #${bailId}`;
  const dates = [option.date_debut, option.date_fin].filter((d): d is string => !!d);
  return dates.length > 0 ? `${leaseLabel(option)} (${dates.join(' → ')})` : leaseLabel(option);
}

/** The outcome of regenerating the receipts of a period, as the notification reads it. */
export function regenerationOutcome(
  ok: number,
  failed: number,
): { kind: 'success' | 'warning' | 'error'; title: string; message: string } {
  if (ok === 0) {
    return {
      kind: 'error',
      title: 'Régénération',
      message: 'Aucune quittance régénérée (aucun mois avec loyer saisi sur la période).',
    };
  }
  if (failed === 0)
    return { kind: 'success', title: 'Régénération terminée', message: `${ok} quittance(s) régénérée(s).` };
  return {
    kind: 'warning',
    title: 'Régénération partielle',
    message: `${ok} quittance(s) régénérée(s), ${failed} mois ignoré(s) sans loyer saisi.`,
  };
}
