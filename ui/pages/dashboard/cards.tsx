// The dashboard's card shapes: a figure, a bar, a panel of lines, and the titled grid that holds them.
import type { ComponentChildren } from 'preact';
import { barTone, barWidth, percentText, type Highlight, type Tone } from './dashboardModel';

const highlightLook: Record<Highlight, string> = {
  none: 'border-gray-200 bg-white',
  info: 'border-blue-300 bg-blue-50',
  warning: 'border-amber-300 bg-amber-50',
  critical: 'border-red-300 bg-red-50',
};

export const toneLook: Record<Tone, string> = {
  default: 'text-gray-800',
  neutral: 'text-gray-500',
  green: 'text-green-600',
  red: 'text-red-600',
  amber: 'text-amber-600',
  orange: 'text-orange-600',
};

const barLook = { amber: 'bg-amber-500', blue: 'bg-blue-500' };

const labelLook = 'text-xs font-semibold tracking-wide text-gray-500 uppercase';

interface CardFrameProps {
  label: string;
  highlight: Highlight;
  onOpen?: () => void;
  children: ComponentChildren;
}

/** A card's frame: a button when it leads to a page. */
function CardFrame({ label, highlight, onOpen, children }: CardFrameProps) {
  const look = `flex flex-col gap-1 rounded-xl border p-4 text-left shadow-xs ${highlightLook[highlight]}`;
  const data = { 'data-card': label, 'data-highlight': highlight };
  if (onOpen) {
    return (
      <button type="button" class={`${look} transition-shadow hover:shadow-md`} onClick={onOpen} {...data}>
        {children}
      </button>
    );
  }
  return (
    <div class={look} {...data}>
      {children}
    </div>
  );
}

const valueSize = (highlight: Highlight) => (highlight === 'none' ? 'text-2xl' : 'text-3xl');

export interface StatCardProps {
  label: string;
  value: string;
  sub?: string;
  tone?: Tone;
  highlight?: Highlight;
  onOpen?: () => void;
}

export function StatCard({ label, value, sub, tone = 'default', highlight = 'none', onOpen }: StatCardProps) {
  return (
    <CardFrame label={label} highlight={highlight} onOpen={onOpen}>
      <span class={labelLook}>{label}</span>
      <span class={`font-bold tabular-nums ${valueSize(highlight)} ${toneLook[tone]}`} data-value>
        {value}
      </span>
      {sub ? <span class="text-xs text-gray-500">{sub}</span> : null}
    </CardFrame>
  );
}

export interface ProgressCardProps {
  label: string;
  percent: number;
  details?: string;
  highlight?: Highlight;
  onOpen?: () => void;
}

export function ProgressCard({ label, percent, details, highlight = 'none', onOpen }: ProgressCardProps) {
  const width = barWidth(percent);
  return (
    <CardFrame label={label} highlight={highlight} onOpen={onOpen}>
      <span class={labelLook}>{label}</span>
      <span class={`font-bold tabular-nums text-gray-800 ${valueSize(highlight)}`} data-value>
        {percentText(percent)}
      </span>
      <div class="h-2 w-full overflow-hidden rounded-full bg-gray-200">
        <div
          class={`h-full rounded-full ${barLook[barTone(percent)]}`}
          style={{ width: `${width}%` }}
          data-bar={width}
        />
      </div>
      {details ? <span class="text-xs text-gray-500">{details}</span> : null}
    </CardFrame>
  );
}

export interface InfoLine {
  label: string;
  value: string;
  tone: Tone;
}

export function InfoPanel({ title, hint, lines }: { title: string; hint?: string; lines: InfoLine[] }) {
  return (
    <div class="flex flex-col gap-2 rounded-xl border border-gray-200 bg-white p-4 shadow-xs" data-panel={title}>
      <div class="flex items-center gap-2">
        <span class={labelLook}>{title}</span>
        {hint ? (
          <span
            class="inline-flex h-4 w-4 cursor-help items-center justify-center rounded-full border border-gray-400 text-[10px] font-bold text-gray-500"
            title={hint}
            aria-label={hint}
            role="img"
          >
            i
          </span>
        ) : null}
      </div>
      {lines.map((line) => (
        <div key={line.label} class="flex items-center justify-between gap-4 text-sm" data-line={line.label}>
          <span class="text-gray-600">{line.label}</span>
          <span class={`font-semibold tabular-nums ${toneLook[line.tone]}`}>{line.value}</span>
        </div>
      ))}
    </div>
  );
}

export function DashboardSection({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="flex flex-col gap-3" data-section={title}>
      <h3 class={labelLook}>{title}</h3>
      <div class="grid grid-cols-1 gap-4 lg:grid-cols-2 xl:grid-cols-5">{children}</div>
    </section>
  );
}
