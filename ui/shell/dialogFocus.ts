// The keyboard of a modal dialog: it takes the focus when it opens, keeps Tab inside, closes on
// Escape, and gives the focus back to what opened it, so that nothing typed reaches the page
// underneath. Dialogs open over one another (a palette over a dialog): only the top one answers.

import type { RefObject } from 'preact';
import { useLayoutEffect, useRef } from 'preact/hooks';

interface Layer {
  panel: RefObject<HTMLElement>;
  close: RefObject<(() => void) | undefined>;
}

const layers: Layer[] = [];

const FOCUSABLE = 'a[href], button, input, select, textarea, [tabindex]';
const FIELDS = 'input, select, textarea';

/** What Tab may reach in the panel, in document order: enabled, shown, not taken out of the order. */
function reachable(panel: HTMLElement, selector = FOCUSABLE): HTMLElement[] {
  return [...panel.querySelectorAll<HTMLElement>(selector)].filter(
    (element) => element.tabIndex >= 0 && !element.matches(':disabled') && element.getClientRects().length > 0,
  );
}

/** Tab from `current` (-1 when the focus is outside) to the next one, around the ends. */
export function nextTabIndex(count: number, current: number, backwards: boolean): number {
  if (current < 0) return backwards ? count - 1 : 0;
  return (current + (backwards ? count - 1 : 1)) % count;
}

// Listened to on the window, after the fields and popovers inside (a calendar's Escape closes the
// calendar and marks the key as used).
function onKeyDown(event: KeyboardEvent): void {
  const top = layers.at(-1);
  const panel = top?.panel.current;
  if (!top || !panel || event.defaultPrevented) return;
  if (event.key === 'Escape') {
    const close = top.close.current;
    if (!close) return;
    event.preventDefault();
    close();
    return;
  }
  if (event.key !== 'Tab' || event.altKey || event.ctrlKey || event.metaKey) return;
  // Every step is taken here, not only the wrap at the ends: engines differ in what Tab reaches.
  event.preventDefault();
  const order = reachable(panel);
  if (order.length === 0) {
    panel.focus();
    return;
  }
  order[nextTabIndex(order.length, order.indexOf(document.activeElement as HTMLElement), event.shiftKey)].focus();
}

/**
 * Makes `panel` a modal dialog while `open`: its first field (else its first button) takes the
 * focus, Tab and Shift+Tab go round inside it, Escape runs `onEscape` (none leaves Escape to the
 * dialog), and the focus goes back to the element that had it once the dialog closes. The panel
 * needs `tabIndex={-1}`, for a dialog with nothing to focus.
 */
export function useDialogFocus(panel: RefObject<HTMLElement>, onEscape?: () => void, open = true): void {
  const close = useRef(onEscape);
  close.current = onEscape;

  // Taken as the dialog is committed, so that a key pressed at once is not typed into the page.
  useLayoutEffect(() => {
    if (!open) return;
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const layer: Layer = { panel, close };
    layers.push(layer);
    if (layers.length === 1) window.addEventListener('keydown', onKeyDown);
    const element = panel.current;
    if (element && !element.contains(document.activeElement)) {
      (reachable(element, FIELDS)[0] ?? reachable(element)[0] ?? element).focus();
    }
    return () => {
      layers.splice(layers.indexOf(layer), 1);
      if (layers.length === 0) window.removeEventListener('keydown', onKeyDown);
      // Back to the opener, unless the focus went elsewhere meanwhile on purpose.
      const now = document.activeElement;
      const lost = now === null || now === document.body || (panel.current?.contains(now) ?? false);
      if (lost && opener?.isConnected) opener.focus();
    };
  }, [open, panel]);
}
