import { describe, expect, it } from 'vitest';
import type { CashflowMonth } from '../api';
import {
  clampHorizon,
  monthCellLabel,
  monthLabel,
  readHorizon,
  summarize,
  withCumulative,
} from '../pages/tresorerie/cashflowModel';

const month = (label: string, inflow: number, outflow: number): CashflowMonth => ({
  month: label,
  inflow,
  outflow,
  net: inflow - outflow,
});

describe('cash-flow page', () => {
  it('clamps the horizon to 1..24, 12 when it is no number', () => {
    const cases: [number, number][] = [
      [0, 1],
      [-5, 1],
      [1, 1],
      [7.9, 7],
      [-0.5, 1],
      [24, 24],
      [30, 24],
      [Number.NaN, 12],
      [Number.POSITIVE_INFINITY, 12],
    ];
    for (const [value, want] of cases) expect(clampHorizon(value), String(value)).toBe(want);
    expect(readHorizon('')).toBe(1);
    expect(readHorizon('0')).toBe(1);
    expect(readHorizon('30')).toBe(24);
    expect(readHorizon('7.9')).toBe(7);
    expect(readHorizon('abc')).toBe(12);
  });

  it('sums, averages and counts months by the sign of their net', () => {
    const rows = [month('2026-01', 650.1, 800.2), month('2026-02', 0.1, 0.2), month('2026-03', 1000, 0)];
    expect(summarize(rows)).toEqual({
      totalInflow: 1650.2,
      totalOutflow: 800.4,
      totalNet: 849.8,
      averageNet: 283.27,
      positiveMonths: 1,
      negativeMonths: 2,
    });
    expect(summarize([])).toEqual({
      totalInflow: 0,
      totalOutflow: 0,
      totalNet: 0,
      averageNet: 0,
      positiveMonths: 0,
      negativeMonths: 0,
    });
    // A net of exactly 0 is a positive month.
    expect(summarize([month('2026-01', 5, 5)]).positiveMonths).toBe(1);
  });

  it('a net of -50 every month falls by 50 each month', () => {
    const rows = Array.from({ length: 12 }, (_, i) => month(`2026-${String(i + 1).padStart(2, '0')}`, 0, 50));
    const summary = summarize(rows);
    expect(summary.totalNet).toBe(-600);
    expect(summary.averageNet).toBe(-50);
    expect([summary.positiveMonths, summary.negativeMonths]).toEqual([0, 12]);
    expect(withCumulative(rows).map((line) => line.cumulative)).toEqual(
      Array.from({ length: 12 }, (_, i) => -50 * (i + 1)),
    );
  });

  it('rounds the totals of the unrounded months once: twelve months of 816.666… make 9 800', () => {
    const rows = Array.from({ length: 12 }, (_, i) =>
      month(`2026-${String(i + 1).padStart(2, '0')}`, 1043 + 1 / 3, 9800 / 12),
    );
    const summary = summarize(rows);
    expect(summary.totalOutflow).toBe(9800);
    expect(summary.totalInflow).toBe(12520);
    expect(summary.totalNet).toBe(2720);
    expect(summary.averageNet).toBe(226.67);
    expect(withCumulative(rows)[11].cumulative).toBe(2720);
  });

  it('keeps the running total to the cent and splits the net by sign', () => {
    const lines = withCumulative([month('2026-01', 0.1, 0), month('2026-02', 0.2, 0), month('2026-03', 0, 0.45)]);
    expect(lines.map((line) => line.cumulative)).toEqual([0.1, 0.3, -0.15]);
    expect(lines.map((line) => [line.positiveNet, line.negativeNet])).toEqual([
      [0.1, 0],
      [0.2, 0],
      [0, -0.45],
    ]);
  });

  it('writes months in French, capitalised in the table', () => {
    expect(monthLabel('2026-01')).toBe('janvier 2026');
    expect(monthLabel('2027-12')).toBe('décembre 2027');
    expect(monthCellLabel('2026-01')).toBe('Janvier 2026');
    expect(monthCellLabel('2026-08')).toBe('Août 2026');
    for (const odd of ['2026-13', '2026-00', 'janvier', '']) expect(monthLabel(odd)).toBe(odd);
  });
});
