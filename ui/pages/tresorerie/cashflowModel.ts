import type { CashflowMonth } from '../../api';

export const DEFAULT_HORIZON = 12;
export const HORIZON_PRESETS = [6, 12, 24] as const;

/** A finite number truncated toward zero and kept within 1..24; anything else is 12. */
export function clampHorizon(value: number): number {
  if (!Number.isFinite(value)) return DEFAULT_HORIZON;
  return Math.min(24, Math.max(1, Math.trunc(value)));
}

/** The horizon box's text: empty is 0, so 1. */
export function readHorizon(text: string): number {
  return clampHorizon(Number(text));
}

/** An amount rounded once, to the cent, halves away from zero; never -0. */
const toCent = (euros: number) => {
  const cents = Math.sign(euros) * Math.round(Math.abs(euros) * 100);
  return cents === 0 ? 0 : cents / 100;
};

export interface CashflowSummary {
  totalInflow: number;
  totalOutflow: number;
  totalNet: number;
  averageNet: number;
  positiveMonths: number;
  negativeMonths: number;
}

/**
 * Totals of the unrounded months, each rounded once (twelve months of
 * 816.666… make 9800, not 9800.04), the average net (0 without months) and
 * the counts of months by the sign of their net.
 */
export function summarize(rows: CashflowMonth[]): CashflowSummary {
  let inflow = 0;
  let outflow = 0;
  let net = 0;
  let positiveMonths = 0;
  for (const row of rows) {
    inflow += row.inflow;
    outflow += row.outflow;
    net += row.net;
    if (row.net >= 0) positiveMonths += 1;
  }
  return {
    totalInflow: toCent(inflow),
    totalOutflow: toCent(outflow),
    totalNet: toCent(net),
    averageNet: rows.length === 0 ? 0 : toCent(net / rows.length),
    positiveMonths,
    negativeMonths: rows.length - positiveMonths,
  };
}

export interface CashflowLine extends CashflowMonth {
  /** Running sum of the nets from the first month to this one, rounded once. */
  cumulative: number;
  positiveNet: number;
  negativeNet: number;
}

export function withCumulative(rows: CashflowMonth[]): CashflowLine[] {
  let running = 0;
  return rows.map((row) => {
    running += row.net;
    return {
      ...row,
      cumulative: toCent(running),
      positiveNet: Math.max(0, row.net),
      negativeNet: Math.min(0, row.net),
    };
  });
}

const MONTH_KEY = /^(\d{4})-(\d{2})$/;
const monthYear = new Intl.DateTimeFormat('fr-FR', { month: 'long', year: 'numeric' });

/** "2026-01" → "janvier 2026"; a label that is no month is shown as it is. */
export function monthLabel(month: string): string {
  const match = MONTH_KEY.exec(month);
  if (!match) return month;
  const index = Number(match[2]) - 1;
  if (index < 0 || index > 11) return month;
  return monthYear.format(new Date(Number(match[1]), index, 1));
}

/** The month as the table writes it: "Janvier 2026". */
export function monthCellLabel(month: string): string {
  const label = monthLabel(month);
  return label.charAt(0).toUpperCase() + label.slice(1);
}
