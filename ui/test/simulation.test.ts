import { describe, expect, it } from 'vitest';
import type { InvestmentMetrics } from '../api';
import {
  DEFAULT_FIGURES,
  PRESETS,
  type ProjectFigures,
  figureValue,
  formatPercentPoint,
  pieSlices,
  simulationRuns,
  twentyYearSeries,
  verdictOf,
  yearlyBalance,
} from '../pages/simulation/simulationModel';
import { latestLine } from '../shell/latest';
import { deferred, type Deferred } from './deferred';

const blanks = (text: string) => text.replace(/\s/g, ' ');

// The command's formulas, to judge the presets as the page will see them.
function metricsOf(f: ProjectFigures): InvestmentMetrics {
  const net = f.annualRent - f.annualCharges - f.annualTax - f.annualLoanCost;
  const round2 = (x: number) => Math.round(x * 100) / 100;
  return {
    yield_gross_percent: round2((f.annualRent / f.purchasePrice) * 100),
    yield_net_percent: round2((net / f.purchasePrice) * 100),
    monthly_cashflow: round2(net / 12),
    annual_cashflow: round2(net),
  };
}

const result = (yieldNet: number, monthly: number): InvestmentMetrics => ({
  yield_gross_percent: 5,
  yield_net_percent: yieldNet,
  monthly_cashflow: monthly,
  annual_cashflow: monthly * 12,
});

describe('investment simulator', () => {
  it('judges the defaults and the three presets risky', () => {
    for (const figures of [DEFAULT_FIGURES, ...PRESETS.map((preset) => preset.figures)]) {
      expect(verdictOf(metricsOf(figures)).kind).toBe('red');
    }
    const balanced = PRESETS.find((preset) => preset.label === 'Équilibré');
    expect(balanced).toBeDefined();
    const metrics = metricsOf(balanced?.figures ?? DEFAULT_FIGURES);
    expect(metrics.yield_net_percent).toBe(0.68);
    expect(metrics.monthly_cashflow).toBe(141.67);
    expect(blanks(verdictOf(metrics).text)).toBe('Projet risqué (Rendement net: 0.68 %, Cashflow: 141,67 €/mois)');
  });

  it('judges by net yield, then monthly cash flow', () => {
    const cases: [number, number, string][] = [
      [4.5, 10, 'green'],
      [4, 0, 'green'],
      [4.5, -1, 'orange'],
      [3, -150, 'orange'],
      [2, -200, 'orange'],
      [3, -250, 'red'],
      [1.99, 500, 'red'],
    ];
    for (const [y, m, want] of cases) expect(verdictOf(result(y, m)).kind, `${y} ${m}`).toBe(want);
    expect(blanks(verdictOf(result(4.5, 10)).text)).toBe(
      'Projet rentable (Rendement net: 4.50 %, Cashflow: 10,00 €/mois)',
    );
    expect(blanks(verdictOf(result(3, -150)).text)).toBe(
      'Projet neutre (Rendement net: 3.00 %, Cashflow: -150,00 €/mois)',
    );
  });

  it('writes yields with two decimals and a point', () => {
    expect(formatPercentPoint(4.8)).toBe('4.80 %');
    expect(formatPercentPoint(0.64)).toBe('0.64 %');
    expect(formatPercentPoint(-0.05)).toBe('-0.05 %');
  });

  it('draws twenty years of k times the yearly cash flow', () => {
    const series = twentyYearSeries(1600);
    expect(series).toHaveLength(21);
    expect(series[0]).toBe(0);
    expect(series[1]).toBe(1600);
    expect(series[20]).toBe(32000);
    expect(twentyYearSeries(-100.1)[20]).toBe(-2002);
    expect(twentyYearSeries(0.1)[3]).toBe(0.3);
  });

  it('fills the grey box and the pie from the inputs', () => {
    expect(yearlyBalance(DEFAULT_FIGURES)).toEqual({ expenses: 10400, netBeforeTaxAndLoan: 10000 });
    expect(
      yearlyBalance({ ...DEFAULT_FIGURES, annualCharges: 0.1, annualTax: 0.2, annualLoanCost: 0, annualRent: 0.3 }),
    ).toEqual({
      expenses: 0.3,
      netBeforeTaxAndLoan: 0.2,
    });
    expect(pieSlices({ ...DEFAULT_FIGURES, annualRent: 15000 })).toEqual([
      { name: 'Revenus bruts', value: 15000 },
      { name: 'Charges', value: 2000 },
      { name: 'Fiscalité', value: 1200 },
      { name: 'Coût crédit', value: 7200 },
    ]);
  });

  it('never stores a figure below zero', () => {
    expect(figureValue(-5)).toBe(0);
    expect(figureValue(0)).toBe(0);
    expect(figureValue(1200.5)).toBe(1200.5);
    expect(figureValue(Number.NaN)).toBe(0);
  });
});

/** The page's calculations on a fake back end that answers when the test says. */
function simulationPage() {
  const line = latestLine();
  const asked: Array<{ price: number; answer: Deferred<InvestmentMetrics> }> = [];
  const shown: InvestmentMetrics[] = [];
  const failures: unknown[] = [];
  const runs = simulationRuns(
    line,
    (purchasePrice) => {
      asked.push({ price: purchasePrice, answer: deferred() });
      return asked.at(-1)!.answer.promise;
    },
    (metrics) => shown.push(metrics),
  );
  const run = (figures: ProjectFigures) => runs.run(figures, (e) => failures.push(e));
  return { runs, run, asked, shown, failures, line };
}

describe('investment simulator calculations', () => {
  it('drops a result that answers after the figures were changed', async () => {
    const page = simulationPage();
    const computing = page.run(DEFAULT_FIGURES);
    // A preset chosen while the calculation runs.
    page.runs.figuresChanged();
    page.asked[0].answer.resolve(metricsOf(DEFAULT_FIGURES));
    expect(await computing).toBe(false);
    expect(page.shown).toEqual([]);
  });

  it('shows the latest calculation though an earlier one answers last, and reports only its failure', async () => {
    const page = simulationPage();
    const prudent = PRESETS[0].figures;
    const first = page.run(DEFAULT_FIGURES);
    const second = page.run(prudent);
    expect(page.asked.map((a) => a.price)).toEqual([250000, 280000]);
    page.asked[1].answer.resolve(metricsOf(prudent));
    page.asked[0].answer.reject("Le prix d'acquisition doit etre positif.");
    expect([await first, await second]).toEqual([false, true]);
    expect(page.shown).toEqual([metricsOf(prudent)]);
    expect(page.failures).toEqual([]);

    const gone = page.run(prudent);
    page.line.close();
    page.asked[2].answer.resolve(metricsOf(prudent));
    expect(await gone).toBe(false);
    expect(page.shown).toHaveLength(1);
  });
});
