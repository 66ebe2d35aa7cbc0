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

const cents = (euros: number) => Math.round(euros * 100);

export interface CashflowSummary {
  totalInflow: number;
  totalOutflow: number;
  totalNet: number;
  averageNet: number;
  positiveMonths: number;
  negativeMonths: number;
}

/** Totals summed to the cent, the average net (0 without months) and the counts of months by the sign of their net. */
export function summarize(rows: CashflowMonth[]): CashflowSummary {
  let inflow = 0;
  let outflow = 0;
  let net = 0;
  let positiveMonths = 0;
  for (const row of rows) {
    inflow += cents(row.inflow);
    outflow += cents(row.outflow);
    net += cents(row.net);
    if (row.net >= 0) positiveMonths += 1;
  }
  return {
    totalInflow: inflow / 100,
    totalOutflow: outflow / 100,
    totalNet: net / 100,
    averageNet: rows.length === 0 ? 0 : Math.round(net / rows.length) / 100,
    positiveMonths,
    negativeMonths: rows.length - positiveMonths,
  };
}

export interface CashflowLine extends CashflowMonth {
  /** Running sum of the nets from the first month to this one. */
  cumulative: number;
  positiveNet: number;
  negativeNet: number;
}

export function withCumulative(rows: CashflowMonth[]): CashflowLine[] {
  let running = 0;
  return rows.map((row) => {
    running += cents(row.net);
    return { ...row, cumulative: running / 100, positiveNet: Math.max(0, row.net), negativeNet: Math.min(0, row.net) };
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
