import { useEffect, useRef } from 'preact/hooks';

/**
 * A ref for a detail card that scrolls it into sight each time `key` changes to a value, when the
 * card then starts low in the window and runs past its bottom: in the one-column layout of a narrow
 * window, a row chosen in the list above opens its detail where it can be read.
 */
export function useRevealOnChange<T extends HTMLElement>(key: string | number | null) {
  const ref = useRef<T>(null);
  const shown = useRef(key);
  useEffect(() => {
    if (key === shown.current) return;
    shown.current = key;
    const card = ref.current;
    if (key === null || !card) return;
    const { top, bottom } = card.getBoundingClientRect();
    if (top > window.innerHeight / 3 && bottom > window.innerHeight)
      card.scrollIntoView({ behavior: 'smooth', block: 'start' });
  }, [key]);
  return ref;
}
