import type { ChartConfiguration } from 'chart.js';
import { useMemo, useState } from 'preact/hooks';
import { computeInvestmentMetrics, type InvestmentMetrics } from '../../api';
import { ChartCanvas, euroTooltipLabel } from '../../shell/ChartCanvas';
import { AmountField, AmountForm } from '../../shell/fields';
import { formatEuro } from '../../shell/format';
import { useFailureNotice } from '../../shell/notifications';
import {
  DEFAULT_FIGURES,
  FIGURE_FIELDS,
  PIE_COLOURS,
  PRESETS,
  type ProjectFigures,
  type VerdictKind,
  figureValue,
  formatPercentPoint,
  pieSlices,
  simulationRuns,
  twentyYearSeries,
  verdictOf,
  yearlyBalance,
} from './simulationModel';
import { PageFrame } from '../../shell/PageFrame';
import { useLatest } from '../../shell/useLatest';

const banner: Record<VerdictKind, string> = {
  green: 'border-green-500 bg-green-50 text-green-800',
  orange: 'border-orange-500 bg-orange-50 text-orange-800',
  red: 'border-red-500 bg-red-50 text-red-800',
};

const tone = (value: number) => (value >= 0 ? 'text-green-600' : 'text-red-600');

function Kpi({
  caption,
  value,
  valueClass = 'text-gray-900',
}: {
  caption: string;
  value: string;
  valueClass?: string;
}) {
  return (
    <div class="card" data-testid="kpi">
      <p class="text-xs font-medium uppercase tracking-wide text-gray-500">{caption}</p>
      <p class={`mt-2 text-xl font-bold ${valueClass}`}>{value}</p>
    </div>
  );
}

function pieChart(figures: ProjectFigures): ChartConfiguration {
  const slices = pieSlices(figures);
  return {
    type: 'pie',
    data: {
      labels: slices.map((slice) => `${slice.name}: ${formatEuro(slice.value)}`),
      datasets: [{ data: slices.map((slice) => slice.value), backgroundColor: PIE_COLOURS, radius: 80 }],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      // Each slice's label already reads "{name}: {value}".
      plugins: {
        legend: { display: true, position: 'right' },
        tooltip: { callbacks: { label: (context) => context.label } },
      },
    },
  };
}

function twentyYearChart(annualCashflow: number): ChartConfiguration {
  const colour = annualCashflow >= 0 ? '#10b981' : '#ef4444';
  return {
    type: 'line',
    data: {
      labels: Array.from({ length: 21 }, (_, year) => String(year)),
      datasets: [
        {
          label: 'Cashflow cumulé',
          data: twentyYearSeries(annualCashflow),
          borderColor: colour,
          backgroundColor: colour,
          borderWidth: 2,
          pointRadius: 0,
          tension: 0.4,
        },
      ],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      plugins: { legend: { display: true }, tooltip: { callbacks: { label: euroTooltipLabel } } },
      scales: { y: { grid: { tickBorderDash: [3, 3] }, border: { dash: [3, 3] } } },
    },
  };
}

/** A purchase project tried out: yields, cash flow, a verdict and two charts. */
export function SimulationPage() {
  const fail = useFailureNotice();
  const [figures, setFigures] = useState<ProjectFigures>(DEFAULT_FIGURES);
  const [result, setResult] = useState<InvestmentMetrics | null>(null);
  const [busy, setBusy] = useState(false);
  const calculations = useLatest();
  const [runs] = useState(() => simulationRuns(calculations, computeInvestmentMetrics, setResult));
  const changeFigures = (change: (current: ProjectFigures) => ProjectFigures) => {
    runs.figuresChanged();
    setFigures(change);
  };

  const balance = yearlyBalance(figures);
  const pieConfig = useMemo(() => pieChart(figures), [figures]);
  const lineConfig = useMemo(() => (result ? twentyYearChart(result.annual_cashflow) : null), [result]);
  const verdict = result ? verdictOf(result) : null;

  const compute = async () => {
    setBusy(true);
    await runs.run(figures, fail);
    setBusy(false);
  };

  return (
    <PageFrame>
      <section class="card" data-testid="simulation-inputs">
        <h2 class="mb-4 text-lg font-semibold text-gray-800">Hypothèses d'investissement</h2>
        <div class="mb-4 flex flex-wrap gap-2">
          {PRESETS.map((preset) => (
            <button
              key={preset.label}
              type="button"
              class="btn-secondary"
              onClick={() => changeFigures(() => preset.figures)}
            >
              {preset.label}
            </button>
          ))}
        </div>
        <AmountForm onSubmit={() => void compute()}>
          <div class="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-5">
            {FIGURE_FIELDS.map((field) => (
              <AmountField
                key={field.key}
                label={field.label}
                name={field.key}
                value={figures[field.key]}
                onChange={(value) => changeFigures((current) => ({ ...current, [field.key]: figureValue(value) }))}
              />
            ))}
          </div>
          <div class="mt-4 rounded-lg bg-gray-100 p-3 text-sm text-gray-700" data-testid="yearly-balance">
            <p>
              Dépenses annuelles totales: <strong>{formatEuro(balance.expenses)}</strong>
            </p>
            <p>
              Revenu net hors fiscalité/crédit: <strong>{formatEuro(balance.netBeforeTaxAndLoan)}</strong>
            </p>
          </div>
          <button type="submit" class="btn-primary mt-4" disabled={busy}>
            {busy ? 'Calcul en cours...' : 'Calculer la simulation'}
          </button>
        </AmountForm>
      </section>

      {result && verdict && lineConfig ? (
        <>
          <div
            class={`rounded-lg border-l-4 p-4 ${banner[verdict.kind]}`}
            data-testid="verdict"
            data-verdict={verdict.kind}
          >
            <p class="text-lg font-bold">{verdict.text}</p>
          </div>
          <h2 class="text-lg font-semibold text-gray-800">KPIs Principaux</h2>
          <div class="grid grid-cols-1 gap-4 md:grid-cols-3 xl:grid-cols-5">
            <Kpi caption="Rendement brut" value={formatPercentPoint(result.yield_gross_percent)} />
            <Kpi caption="Rendement net" value={formatPercentPoint(result.yield_net_percent)} />
            <Kpi
              caption="Cashflow mensuel"
              value={formatEuro(result.monthly_cashflow)}
              valueClass={tone(result.monthly_cashflow)}
            />
            <Kpi
              caption="Cashflow annuel"
              value={formatEuro(result.annual_cashflow)}
              valueClass={tone(result.annual_cashflow)}
            />
            <Kpi caption="Prix d'achat" value={formatEuro(figures.purchasePrice)} />
          </div>
          <div class="grid grid-cols-1 gap-6 xl:grid-cols-2">
            <section class="card">
              <h2 class="mb-4 text-lg font-semibold text-gray-800">Répartition revenus / charges annuels</h2>
              <ChartCanvas
                config={pieConfig}
                height={250}
                label="Répartition revenus / charges annuels"
                testId="chart-pie"
              />
            </section>
            <section class="card">
              <h2 class="mb-4 text-lg font-semibold text-gray-800">Évolution cashflow cumulé (20 ans)</h2>
              <ChartCanvas
                config={lineConfig}
                height={250}
                label="Évolution cashflow cumulé (20 ans)"
                testId="chart-twenty-years"
              />
            </section>
          </div>
        </>
      ) : (
        <section class="card text-center text-gray-500" data-testid="no-result">
          Lancez un calcul pour afficher l'analyse complète avec graphiques.
        </section>
      )}

      <p
        class="rounded-lg border border-amber-200 bg-amber-50 p-3 text-sm text-amber-800"
        data-testid="exports-disabled"
      >
        Les exports PDF/Excel de cette vue sont temporairement désactivés.
      </p>
    </PageFrame>
  );
}
