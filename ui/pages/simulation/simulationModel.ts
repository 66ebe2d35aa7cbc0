import type { InvestmentMetrics } from '../../api';
import { formatEuro } from '../../shell/format';
import type { LatestLine } from '../../shell/latest';

export interface ProjectFigures {
  purchasePrice: number;
  annualRent: number;
  annualCharges: number;
  annualTax: number;
  annualLoanCost: number;
}

export const DEFAULT_FIGURES: ProjectFigures = {
  purchasePrice: 250000,
  annualRent: 12000,
  annualCharges: 2000,
  annualTax: 1200,
  annualLoanCost: 7200,
};

export const PRESETS: { label: string; figures: ProjectFigures }[] = [
  {
    label: 'Prudent',
    figures: { purchasePrice: 280000, annualRent: 12600, annualCharges: 3200, annualTax: 1800, annualLoanCost: 8200 },
  },
  {
    label: 'Équilibré',
    figures: { purchasePrice: 250000, annualRent: 13200, annualCharges: 2500, annualTax: 1400, annualLoanCost: 7600 },
  },
  {
    label: 'Dynamique',
    figures: { purchasePrice: 220000, annualRent: 13800, annualCharges: 2200, annualTax: 1200, annualLoanCost: 6800 },
  },
];

/** The five inputs in page order, with their captions. */
export const FIGURE_FIELDS: { key: keyof ProjectFigures; label: string }[] = [
  { key: 'purchasePrice', label: "Prix d'achat (€)" },
  { key: 'annualRent', label: 'Loyer annuel attendu (€)' },
  { key: 'annualCharges', label: 'Charges annuelles (€)' },
  { key: 'annualTax', label: 'Fiscalité annuelle (€)' },
  { key: 'annualLoanCost', label: 'Coût du crédit annuel (€)' },
];

/** What an input stores: never below 0. */
export function figureValue(value: number): number {
  return Number.isFinite(value) ? Math.max(0, value) : 0;
}

/** 4.8 → "4.80 %". */
export function formatPercentPoint(value: number): string {
  return `${value.toFixed(2)} %`;
}

export type VerdictKind = 'green' | 'orange' | 'red';

export interface Verdict {
  kind: VerdictKind;
  text: string;
}

export function verdictOf(metrics: InvestmentMetrics): Verdict {
  const y = metrics.yield_net_percent;
  const m = metrics.monthly_cashflow;
  const figures = `(Rendement net: ${formatPercentPoint(y)}, Cashflow: ${formatEuro(m)}/mois)`;
  if (y >= 4 && m >= 0) return { kind: 'green', text: `Projet rentable ${figures}` };
  if (y >= 2 && m >= -200) return { kind: 'orange', text: `Projet neutre ${figures}` };
  return { kind: 'red', text: `Projet risqué ${figures}` };
}

const cents = (euros: number) => Math.round(euros * 100);

/** The grey box: charges + tax + loan cost, and rent − charges, to the cent. */
export function yearlyBalance(figures: ProjectFigures): { expenses: number; netBeforeTaxAndLoan: number } {
  return {
    expenses: (cents(figures.annualCharges) + cents(figures.annualTax) + cents(figures.annualLoanCost)) / 100,
    netBeforeTaxAndLoan: (cents(figures.annualRent) - cents(figures.annualCharges)) / 100,
  };
}

/** Years 0 to 20: k years of the yearly cash-flow at year k. */
export function twentyYearSeries(annualCashflow: number): number[] {
  const yearly = cents(annualCashflow);
  return Array.from({ length: 21 }, (_, k) => (k * yearly) / 100);
}

export const PIE_COLOURS = ['#10b981', '#f59e0b', '#ef4444', '#8b5cf6'];

/** The four slices of the pie, from the inputs as they are now. */
export function pieSlices(figures: ProjectFigures): { name: string; value: number }[] {
  return [
    { name: 'Revenus bruts', value: figures.annualRent },
    { name: 'Charges', value: figures.annualCharges },
    { name: 'Fiscalité', value: figures.annualTax },
    { name: 'Coût crédit', value: figures.annualLoanCost },
  ];
}

/** The command that computes a project's figures, as the client function takes them. */
export type ComputeMetrics = (
  purchasePrice: number,
  annualRent: number,
  annualCharges: number,
  annualTax: number,
  annualLoanCost: number,
) => Promise<InvestmentMetrics>;

/**
 * The page's calculations on its line of reads: a result shows only while the figures it was
 * computed for are still those on screen, so that one coming after the figures were changed (a
 * preset, a typed amount) never sits under figures it was not computed for.
 */
export function simulationRuns(line: LatestLine, compute: ComputeMetrics, show: (result: InvestmentMetrics) => void) {
  return {
    /** The figures changed: a calculation still running answers for nothing. */
    figuresChanged(): void {
      line.drop();
    },
    /** Computes the figures; answers whether the result was shown. */
    run(figures: ProjectFigures, failed: (reason: unknown) => void): Promise<boolean> {
      const { purchasePrice, annualRent, annualCharges, annualTax, annualLoanCost } = figures;
      return line.apply(
        () => compute(purchasePrice, annualRent, annualCharges, annualTax, annualLoanCost),
        show,
        failed,
      );
    },
  };
}
