import type { ChartConfiguration } from 'chart.js';
import { useEffect, useMemo, useState } from 'preact/hooks';
import { buildCashflowProjection, type CashflowMonth } from '../../api';
import { ChartCanvas, euroTooltipLabel } from '../../shell/ChartCanvas';
import { formatEuro } from '../../shell/format';
import { useFailureNotice } from '../../shell/notifications';
import {
  DEFAULT_HORIZON,
  HORIZON_PRESETS,
  clampHorizon,
  monthCellLabel,
  monthLabel,
  readHorizon,
  summarize,
  withCumulative,
  type CashflowLine,
} from './cashflowModel';
import { PageFrame } from '../../shell/PageFrame';
import { useLatest } from '../../shell/useLatest';

const tone = (value: number) => (value >= 0 ? 'text-green-600' : 'text-red-600');

function SummaryCard({
  caption,
  children,
  testId,
}: {
  caption: string;
  children: preact.ComponentChildren;
  testId: string;
}) {
  return (
    <div class="card" data-testid={testId}>
      <p class="text-xs font-medium uppercase tracking-wide text-gray-500">{caption}</p>
      {children}
    </div>
  );
}

function cumulativeChart(lines: CashflowLine[]): ChartConfiguration {
  return {
    type: 'line',
    data: {
      labels: lines.map((line) => monthLabel(line.month)),
      datasets: [
        {
          label: 'Cumul net',
          data: lines.map((line) => line.cumulative),
          borderColor: '#3b82f6',
          backgroundColor: '#3b82f6',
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
      scales: {
        x: { ticks: { maxRotation: 45, minRotation: 45 }, grid: { tickBorderDash: [3, 3] }, border: { dash: [3, 3] } },
        y: { grid: { tickBorderDash: [3, 3] }, border: { dash: [3, 3] } },
      },
    },
  };
}

function monthlyNetChart(lines: CashflowLine[]): ChartConfiguration {
  return {
    type: 'bar',
    data: {
      labels: lines.map((line) => monthLabel(line.month)),
      datasets: [
        { label: 'Net positif', data: lines.map((line) => line.positiveNet), backgroundColor: '#10b981', stack: 'net' },
        { label: 'Net négatif', data: lines.map((line) => line.negativeNet), backgroundColor: '#ef4444', stack: 'net' },
      ],
    },
    options: {
      responsive: true,
      maintainAspectRatio: false,
      plugins: { legend: { display: true }, tooltip: { callbacks: { label: euroTooltipLabel } } },
      scales: {
        x: { stacked: true, ticks: { maxRotation: 45, minRotation: 45 } },
        y: { stacked: true, grid: { tickBorderDash: [3, 3] }, border: { dash: [3, 3] } },
      },
    },
  };
}

/** The coming months' cash flow of the active owner: rents due against planned works, with a running total. */
export function CashflowPage() {
  const fail = useFailureNotice();
  const [horizon, setHorizon] = useState(DEFAULT_HORIZON);
  const [rows, setRows] = useState<CashflowMonth[]>([]);
  const [busy, setBusy] = useState(false);

  // Only the projection asked last is shown.
  const loads = useLatest();

  const compute = async (months: number) => {
    const clamped = clampHorizon(months);
    if (clamped !== months) setHorizon(clamped);
    setBusy(true);
    const answer = await loads.run(() => buildCashflowProjection(clamped));
    if (answer.kind === 'overtaken') return;
    if (answer.kind === 'value') setRows(answer.value);
    else fail(answer.reason);
    setBusy(false);
  };

  // biome-ignore lint/correctness/useExhaustiveDependencies: the first display alone computes by itself.
  useEffect(() => {
    void compute(DEFAULT_HORIZON);
  }, []);

  const lines = useMemo(() => withCumulative(rows), [rows]);
  const summary = useMemo(() => summarize(rows), [rows]);
  const lineConfig = useMemo(() => cumulativeChart(lines), [lines]);
  const barConfig = useMemo(() => monthlyNetChart(lines), [lines]);
  const months = rows.length;

  return (
    <PageFrame>
      <section class="card" data-testid="cashflow-controls">
        <div class="flex flex-wrap items-end gap-4">
          <label class="block">
            <span class="label">Horizon (mois)</span>
            <input
              class="input w-32"
              type="number"
              name="horizon"
              min={1}
              max={24}
              value={horizon}
              onInput={(event) => setHorizon(readHorizon(event.currentTarget.value))}
            />
          </label>
          <div class="flex gap-2">
            {HORIZON_PRESETS.map((preset) => (
              <button
                key={preset}
                type="button"
                class={`btn-secondary ${horizon === preset ? 'ring-2 ring-blue-500' : ''}`}
                aria-pressed={horizon === preset}
                onClick={() => setHorizon(preset)}
              >
                {preset} mois
              </button>
            ))}
          </div>
          <button type="button" class="btn-primary" disabled={busy} onClick={() => void compute(horizon)}>
            {busy ? 'Calcul en cours...' : 'Générer projection'}
          </button>
        </div>
      </section>

      <div class="grid grid-cols-1 gap-4 md:grid-cols-2 xl:grid-cols-4">
        <SummaryCard caption="Total entrant" testId="card-inflow">
          <p class="mt-2 text-2xl font-bold text-green-600">{formatEuro(summary.totalInflow)}</p>
          <p class="text-sm text-gray-500">sur {months} mois</p>
        </SummaryCard>
        <SummaryCard caption="Total sortant" testId="card-outflow">
          <p class="mt-2 text-2xl font-bold text-red-600">{formatEuro(summary.totalOutflow)}</p>
          <p class="text-sm text-gray-500">sur {months} mois</p>
        </SummaryCard>
        <SummaryCard caption="Résultat net cumulé" testId="card-net">
          <p class={`mt-2 text-2xl font-bold ${tone(summary.totalNet)}`}>{formatEuro(summary.totalNet)}</p>
          <p class="text-sm text-gray-500">moyenne: {formatEuro(summary.averageNet)} / mois</p>
        </SummaryCard>
        <SummaryCard caption="Mois positifs / négatifs" testId="card-months">
          <p class="mt-2 text-2xl font-bold">
            <span class="text-green-600">{summary.positiveMonths}</span>
            <span class="text-gray-400"> / </span>
            <span class="text-red-600">{summary.negativeMonths}</span>
          </p>
          <p class="text-sm text-gray-500">sur {months} mois</p>
        </SummaryCard>
      </div>

      {lines.length > 0 && (
        <section class="card">
          <h2 class="mb-4 text-lg font-semibold text-gray-800">Évolution du cumul net (trésorerie)</h2>
          <ChartCanvas config={lineConfig} height={300} label="Évolution du cumul net" testId="chart-cumulative" />
        </section>
      )}
      {lines.length > 0 && (
        <section class="card">
          <h2 class="mb-4 text-lg font-semibold text-gray-800">Flux net mensuels (vert = positif, rouge = négatif)</h2>
          <ChartCanvas config={barConfig} height={250} label="Flux net mensuels" testId="chart-monthly" />
        </section>
      )}

      <section class="card overflow-x-auto">
        <table class="w-full text-sm" data-testid="cashflow-table">
          <thead>
            <tr class="table-header">
              <th class="px-3 py-2 text-left">Mois</th>
              <th class="px-3 py-2 text-right">Entrant</th>
              <th class="px-3 py-2 text-right">Sortant</th>
              <th class="px-3 py-2 text-right">Net</th>
              <th class="px-3 py-2 text-right">Cumul net</th>
            </tr>
          </thead>
          <tbody>
            {lines.map((line) => (
              <tr
                key={line.month}
                class={`border-b border-gray-100 ${line.net < 0 ? 'bg-red-50' : ''}`}
                data-testid="cashflow-row"
              >
                <td class="px-3 py-2">{monthCellLabel(line.month)}</td>
                <td class="px-3 py-2 text-right text-green-600">{formatEuro(line.inflow)}</td>
                <td class="px-3 py-2 text-right text-red-600">{formatEuro(line.outflow)}</td>
                <td class="px-3 py-2 text-right font-bold">
                  {line.net >= 0 ? (
                    <span class="text-green-600">{formatEuro(line.net)}</span>
                  ) : (
                    <span class="rounded-full bg-rose-100 px-2 py-0.5 text-red-700">{formatEuro(line.net)}</span>
                  )}
                </td>
                <td class={`px-3 py-2 text-right font-bold ${tone(line.cumulative)}`}>{formatEuro(line.cumulative)}</td>
              </tr>
            ))}
            {lines.length === 0 && !busy && (
              <tr>
                <td colSpan={5} class="px-3 py-6 text-center text-gray-500">
                  Aucune projection
                </td>
              </tr>
            )}
            {busy && (
              <tr>
                <td colSpan={5} class="px-3 py-3 text-center text-gray-500">
                  Calcul de la projection en cours...
                </td>
              </tr>
            )}
          </tbody>
        </table>
      </section>

      <p
        class="rounded-lg border border-amber-200 bg-amber-50 p-3 text-sm text-amber-800"
        data-testid="exports-disabled"
      >
        Les exports PDF/Excel de cette vue sont temporairement désactivés.
      </p>
    </PageFrame>
  );
}
