import type { ComponentChildren } from 'preact';

/** A small figure card of the tenant tabs. */
export function SummaryCard({ label, colour = 'text-gray-900', children }: { label: string; colour?: string; children: ComponentChildren }) {
  return (
    <div class="rounded-lg border border-gray-100 bg-gray-50 p-3" data-card={label}>
      <div class="text-xs text-gray-500">{label}</div>
      <div class={`mt-1 text-base font-semibold whitespace-nowrap tabular-nums ${colour}`}>{children}</div>
    </div>
  );
}

/** The dashed box of a tab with nothing to list. */
export function DashedNotice({ children }: { children: ComponentChildren }) {
  return (
    <div class="rounded-lg border-2 border-dashed border-gray-200 p-8 text-center text-sm text-gray-500" data-testid="tab-empty">
      {children}
    </div>
  );
}

export const fileLinkClass = 'font-medium text-blue-600 hover:underline';
