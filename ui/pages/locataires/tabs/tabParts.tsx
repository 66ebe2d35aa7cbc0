import type { ComponentChildren } from 'preact';
import { useFailureNotice } from '../../../shell/notifications';
import { openPath } from '../../../shell/opener';
import { fileUrl } from './recordsModel';

interface SummaryCardProps {
  label: string;
  /** The attribute that carries the label: the view's header figures and the tabs' cards differ. */
  tag?: 'data-card' | 'data-figure';
  colour?: string;
  children: ComponentChildren;
}

/** A small figure card of the tenant view: its caption over its value. */
export function SummaryCard({ label, tag = 'data-card', colour = 'text-gray-900', children }: SummaryCardProps) {
  return (
    <div class="rounded-lg border border-gray-100 bg-gray-50 p-3" {...{ [tag]: label }}>
      <div class="text-xs text-gray-500">{label}</div>
      <div class={`mt-1 text-base font-semibold whitespace-nowrap tabular-nums ${colour}`}>{children}</div>
    </div>
  );
}

/** The dashed box of a tab with nothing to list. */
export function DashedNotice({ children }: { children: ComponentChildren }) {
  return (
    <div
      class="rounded-lg border-2 border-dashed border-gray-200 p-8 text-center text-sm text-gray-500"
      data-testid="tab-empty"
    >
      {children}
    </div>
  );
}

/**
 * "Ouvrir": a link to the receipt's file URL in a new window. The web view would not open a
 * local file that way, so a click hands the path to the shell's opener instead.
 */
export function ReceiptFileLink({
  path,
  title,
  extraClass = '',
}: {
  path: string;
  title?: string;
  extraClass?: string;
}) {
  const fail = useFailureNotice('bare');
  return (
    <a
      href={fileUrl(path)}
      target="_blank"
      rel="noreferrer"
      title={title}
      class={`font-medium text-blue-600 hover:underline ${extraClass}`}
      onClick={(event) => {
        event.preventDefault();
        openPath(path).catch(fail);
      }}
    >
      Ouvrir
    </a>
  );
}
