import { Chart, type ChartConfiguration, registerables } from 'chart.js';
import { useEffect, useRef } from 'preact/hooks';
import { formatEuro } from './format';

Chart.register(...registerables);

/** A tooltip line "Name: 1 234,56 €" for charts of amounts. */
export function euroTooltipLabel(context: { dataset: { label?: string }; parsed: unknown; raw: unknown }): string {
  const value = typeof context.raw === 'number' ? context.raw : Number(context.raw);
  const name = context.dataset.label;
  return name ? `${name}: ${formatEuro(value)}` : formatEuro(value);
}

export interface ChartCanvasProps {
  /** A new configuration object draws the chart again; keep it memoised. */
  config: ChartConfiguration;
  height: number;
  label: string;
  testId?: string;
}

/** A Chart.js chart filling its width at a fixed height, destroyed when it leaves the page. */
export function ChartCanvas({ config, height, label, testId }: ChartCanvasProps) {
  const canvas = useRef<HTMLCanvasElement>(null);
  useEffect(() => {
    if (!canvas.current) return;
    const chart = new Chart(canvas.current, config);
    return () => chart.destroy();
  }, [config]);
  // What the chart shows, for the page's tests: the count of values of each series, and the labels.
  const points = config.data.datasets.map((set) => set.data.length).join(',');
  const labels = (config.data.labels ?? []).map(String).join('|');
  return (
    <div class="relative w-full" style={{ height: `${height}px` }}>
      <canvas
        ref={canvas}
        role="img"
        aria-label={label}
        data-testid={testId}
        data-points={points}
        data-labels={labels}
      />
    </div>
  );
}
