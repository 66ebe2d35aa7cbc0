import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { useDialogFocus } from './dialogFocus';
import { filterPalette, paletteEntries, paletteKeyAction } from './paletteModel';

export interface CommandPaletteProps {
  open: boolean;
  onClose: () => void;
  onSelect: (page: string) => void;
}

export function CommandPalette({ open, onClose, onSelect }: CommandPaletteProps) {
  const [query, setQuery] = useState('');
  const [selected, setSelected] = useState(0);
  const input = useRef<HTMLInputElement>(null);
  // Its own keys close it; the dialog's keep Tab inside and give the focus back. First, so that
  // what had the focus before the palette is what gets it back.
  const panel = useRef<HTMLDivElement>(null);
  useDialogFocus(panel, undefined, open);
  const listed = useMemo(() => filterPalette(paletteEntries, query), [query]);

  // Whatever closes it, the palette opens clean the next time.
  const close = () => {
    setQuery('');
    setSelected(0);
    onClose();
  };
  const choose = (page: string) => {
    onSelect(page);
    close();
  };

  // Focus and keys are taken as the palette is committed, not after the next
  // paint: a key pressed right after opening is not lost.
  useLayoutEffect(() => {
    if (!open) {
      setQuery('');
      setSelected(0);
      return;
    }
    input.current?.focus();
  }, [open]);

  // The key handler reads the latest list and selection, even before effects re-run.
  const current = useRef({ selected, listed, close, choose });
  current.current = { selected, listed, close, choose };

  useLayoutEffect(() => {
    if (!open) return;
    const onKeyDown = (event: KeyboardEvent) => {
      const { selected, listed, close, choose } = current.current;
      const action = paletteKeyAction(event.key, selected, listed);
      switch (action.kind) {
        case 'close':
          event.preventDefault();
          close();
          break;
        case 'select':
          event.preventDefault();
          setSelected(action.index);
          break;
        case 'choose':
          event.preventDefault();
          choose(action.page);
          break;
      }
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [open]);

  if (!open) return null;
  return (
    // biome-ignore lint/a11y/noStaticElementInteractions: the backdrop is no control.
    // biome-ignore lint/a11y/useKeyWithClickEvents: the keys are read on the window.
    <div class="fixed inset-0 z-[100] bg-black/35" data-testid="command-palette" onClick={close}>
      {/* biome-ignore lint/a11y/useKeyWithClickEvents: the click is only kept from the backdrop. */}
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        aria-label="Palette de commandes"
        tabIndex={-1}
        class="mx-auto mt-[12vh] w-[calc(100%-2rem)] max-w-2xl overflow-hidden rounded-2xl border border-gray-200 bg-white shadow-lg"
        onClick={(event) => event.stopPropagation()}
      >
        <div class="border-b border-gray-100 p-3">
          <input
            ref={input}
            type="text"
            value={query}
            placeholder="Rechercher une page... (Esc pour fermer)"
            class="w-full rounded-lg border border-gray-300 px-3 py-2 text-sm focus:border-transparent focus:ring-2 focus:ring-blue-500 focus:outline-none"
            onInput={(event) => {
              setQuery(event.currentTarget.value);
              setSelected(0);
            }}
          />
        </div>
        <div class="max-h-[50vh] overflow-y-auto">
          {listed.length === 0 ? (
            <p class="px-4 py-3 text-sm text-gray-400">Aucun resultat</p>
          ) : (
            listed.map((entry, index) => (
              <button
                key={entry.page}
                type="button"
                data-selected={index === selected ? 'true' : 'false'}
                class={`block w-full px-4 py-3 text-left ${index < listed.length - 1 ? 'border-b border-gray-100' : ''} ${
                  index === selected ? 'bg-blue-50' : 'hover:bg-gray-50'
                }`}
                onClick={() => choose(entry.page)}
              >
                <div class="text-sm font-medium text-gray-900">{entry.label}</div>
                <div class="text-xs text-gray-500">{entry.section}</div>
              </button>
            ))
          )}
        </div>
      </div>
    </div>
  );
}
