import type { ComponentChildren } from 'preact';

/** A titled group of label and value lines in a tenant tab. */
export function DetailSection({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="space-y-1" data-section={title}>
      <h4 class="mb-2 text-xs font-semibold tracking-wide text-gray-500 uppercase">{title}</h4>
      <dl class="divide-y divide-gray-100 rounded-lg border border-gray-100">{children}</dl>
    </section>
  );
}

/** One line: the label at the left, the value at the right; `emphasis` colours a value that matters. */
export function DetailLine({ label, emphasis, children }: { label: string; emphasis?: string; children: ComponentChildren }) {
  return (
    <div class="flex items-start justify-between gap-4 px-3 py-2 text-sm" data-line={label}>
      <dt class="text-gray-500">{label}</dt>
      <dd class={`text-right ${emphasis ?? 'text-gray-900'}`}>{children}</dd>
    </div>
  );
}

export const HIGHLIGHT = 'font-semibold text-blue-700';
export const ALERT = 'font-semibold text-red-600';
