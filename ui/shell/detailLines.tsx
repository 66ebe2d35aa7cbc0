import type { ComponentChildren } from 'preact';

const headingClass = 'mb-2 text-xs font-semibold tracking-wider text-gray-500 uppercase';

/** A titled box of label and value lines in a detail card. */
export function DetailSection({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="mb-5" data-section={title}>
      <h4 class={headingClass}>{title}</h4>
      <dl class="divide-y divide-gray-100 rounded-lg border border-gray-100">{children}</dl>
    </section>
  );
}

/** One line: the label at the left, the value at the right; `emphasis` colours a value that matters. */
export function DetailRow({
  label,
  emphasis,
  children,
}: {
  label: string;
  emphasis?: string;
  children: ComponentChildren;
}) {
  return (
    <div class="flex items-start justify-between gap-4 px-3 py-2 text-sm" data-row={label}>
      <dt class="text-gray-500">{label}</dt>
      <dd class={`text-right font-medium ${emphasis ?? 'text-gray-900'}`}>{children}</dd>
    </div>
  );
}

/** A titled free text (a comment, notes) with its line breaks kept. */
export function DetailNote({ title, text }: { title: string; text: string }) {
  return (
    <section class="mb-5" data-section={title}>
      <h4 class={headingClass}>{title}</h4>
      <p class="rounded-lg border border-gray-100 px-3 py-2 text-sm whitespace-pre-wrap text-gray-700">{text}</p>
    </section>
  );
}

export const HIGHLIGHT = 'font-semibold text-blue-700';
export const ALERT = 'font-semibold text-red-600';

/** The head of a detail card: the record's name over a second line, then its badges and "✏️ Modifier". */
export function DetailHeader(props: {
  title: string;
  subtitle: string;
  onEdit: () => void;
  titleTestId?: string;
  /** Spacing below, as the card lays it out. */
  class?: string;
  children?: ComponentChildren;
}) {
  return (
    <div class={`flex items-start justify-between gap-4 ${props.class ?? ''}`}>
      <div class="min-w-0">
        <h3 class="truncate text-xl font-semibold text-gray-900" data-testid={props.titleTestId} title={props.title}>
          {props.title}
        </h3>
        <p class="text-sm text-gray-500">{props.subtitle}</p>
      </div>
      <div class="flex shrink-0 items-center gap-2">
        {props.children}
        <button type="button" class="btn-secondary btn-sm" onClick={props.onEdit}>
          ✏️ Modifier
        </button>
      </div>
    </div>
  );
}
