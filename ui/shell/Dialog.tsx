import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { useDialogFocus } from './dialogFocus';

/**
 * A centred dialog over the dimmed page: its title, "×" to close, then its content. It takes the
 * focus, keeps Tab inside, closes on Escape as "×" does, and gives the focus back when it goes.
 */
export function Dialog(props: {
  title: string;
  onClose: () => void;
  wide?: boolean;
  testId?: string;
  children: ComponentChildren;
}) {
  const panel = useRef<HTMLDivElement>(null);
  useDialogFocus(panel, props.onClose);
  return (
    <div
      class="fixed inset-0 z-40 flex items-start justify-center overflow-y-auto bg-black/40 p-6"
      data-testid={props.testId}
    >
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-label={props.title}
        tabIndex={-1}
        class={`my-6 w-full rounded-xl bg-white shadow-xl outline-none ${props.wide ? 'max-w-5xl' : 'max-w-2xl'}`}
      >
        <div class="flex items-center justify-between gap-4 border-b border-gray-100 px-5 py-4">
          <h2 class="truncate text-lg font-semibold text-gray-900">{props.title}</h2>
          <button
            type="button"
            class="text-2xl leading-none text-gray-400 hover:text-gray-700"
            aria-label="Fermer"
            onClick={props.onClose}
          >
            ×
          </button>
        </div>
        <div class="p-5">{props.children}</div>
      </div>
    </div>
  );
}
