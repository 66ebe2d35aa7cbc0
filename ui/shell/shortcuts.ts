import { useEffect } from 'preact/hooks';

export type ShortcutTable = Record<string, () => void>;

export const SHORTCUTS = { SEARCH: 'cmd+k' } as const;

export interface KeyLike {
  key: string;
  ctrlKey: boolean;
  metaKey: boolean;
  shiftKey: boolean;
  altKey: boolean;
}

/** "cmd" (Ctrl or Meta), "shift", "alt", then the key name, lower-cased and joined by "+". */
export function shortcutString(event: KeyLike): string {
  const parts: string[] = [];
  if (event.ctrlKey || event.metaKey) parts.push('cmd');
  if (event.shiftKey) parts.push('shift');
  if (event.altKey) parts.push('alt');
  parts.push(event.key.toLowerCase());
  return parts.join('+');
}

/** Runs the table's operation for a matching key press anywhere in the window. */
export function useShortcuts(table: ShortcutTable): void {
  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const combination = shortcutString(event);
      if (!Object.hasOwn(table, combination)) return;
      const action = table[combination];
      event.preventDefault();
      action();
    };
    window.addEventListener('keydown', onKeyDown);
    return () => window.removeEventListener('keydown', onKeyDown);
  }, [table]);
}
