import type { ComponentChildren } from 'preact';

/** The head of a list card: its title at the left, its filters and buttons at the right. */
export function ListCardHeader({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <div class="flex flex-wrap items-center justify-between gap-3 border-b border-gray-100 p-5">
      <h2 class="text-lg font-semibold text-gray-800">{title}</h2>
      <div class="flex flex-wrap items-center gap-2">{children}</div>
    </div>
  );
}

/** The search box of a list card. */
export function SearchField({ value, onChange }: { value: string; onChange: (text: string) => void }) {
  return (
    <input
      class="input w-44"
      type="search"
      placeholder="Rechercher…"
      value={value}
      onInput={(event) => onChange(event.currentTarget.value)}
    />
  );
}

/** A clickable list row; the selected one has a light blue background and a blue left bar. */
export function selectableRowClass(selected: boolean): string {
  return `table-row cursor-pointer border-l-4 ${selected ? 'border-l-blue-500 bg-blue-50 hover:bg-blue-50' : 'border-l-transparent bg-white hover:bg-gray-50'}`;
}

/**
 * The last cell of a row, kept in sight when a narrow card scrolls its table sideways; it takes
 * the row's background, which must be opaque.
 */
export const stickyEndCell = 'sticky right-0 bg-inherit';

/** A row's "Supprimer", whose click does not select the row. */
export function RowDeleteButton({ onDelete }: { onDelete: () => void }) {
  return (
    <button
      type="button"
      class="btn-danger btn-sm"
      onClick={(event) => {
        event.stopPropagation();
        onDelete();
      }}
    >
      Supprimer
    </button>
  );
}

/** The detail card with nothing chosen: a sign, "Sélectionnez …", "ou", and the button that starts a new record. */
export function ChoosePrompt(props: {
  sign: string;
  text: string;
  newLabel: string;
  onNew: () => void;
  testId?: string;
}) {
  return (
    <div
      class="flex min-h-[380px] flex-col items-center justify-center gap-2 text-center text-gray-500"
      data-testid={props.testId}
    >
      <div class="text-5xl" aria-hidden>
        {props.sign}
      </div>
      <p class="text-base font-medium text-gray-700">{props.text}</p>
      <p class="text-sm">ou</p>
      <button type="button" class="btn-primary" onClick={props.onNew}>
        {props.newLabel}
      </button>
    </div>
  );
}
