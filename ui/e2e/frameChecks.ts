// What the page-frame tests check in a shown page, in either engine. Each function runs inside the
// page (Playwright's `evaluate`, WebDriver's `executeScript`) and must keep to itself: no import,
// no outer name.

/** The frame's margin in CSS pixels (1.5rem). */
export const FRAME_MARGIN = 24;

/** A card of a page: the shared look, or one of the dashboard's figures. */
export const CARD = '.card, [data-card]';

/**
 * What is wrong with the page shown in the content area: another count of `<main>` than one, a card
 * closer than `margin` to the sidebar or the window's edge, a page that scrolls sideways, a table whose action column lies outside the
 * visible part of the box that scrolls it, a badge partly under a row's action cell ("En travau").
 */
export function frameFaults({ margin, cardSelector }: { margin: number; cardSelector: string }): string[] {
  const content = document.querySelector<HTMLElement>('[data-testid=page-content]');
  if (!content) return ['no content area'];
  const faults: string[] = [];
  if (!content.querySelector(':scope > [data-testid=page-frame]')) faults.push('not in the page frame');
  const mains = document.querySelectorAll('main').length;
  if (mains !== 1) faults.push(`${mains} <main> elements`);
  const area = content.getBoundingClientRect();
  const right = area.left + content.clientWidth;
  for (const card of content.querySelectorAll<HTMLElement>(cardSelector)) {
    if (card.offsetParent === null) continue;
    const box = card.getBoundingClientRect();
    const name =
      card.dataset.testid ?? card.dataset.card ?? card.querySelector('h2, h3')?.textContent ?? card.className;
    const fromSidebar = Math.round(box.left - area.left);
    const fromEdge = Math.round(right - box.right);
    if (fromSidebar < margin || fromEdge < margin)
      faults.push(`"${name}" at ${fromSidebar} px from the sidebar, ${fromEdge} px from the edge`);
  }
  if (content.scrollWidth > content.clientWidth)
    faults.push(`the page scrolls sideways (${content.scrollWidth} > ${content.clientWidth})`);
  const scroller = (el: HTMLElement): Element => {
    for (let box = el.parentElement; box && box !== content; box = box.parentElement) {
      if (getComputedStyle(box).overflowX !== 'visible') return box;
    }
    return content;
  };
  for (const table of content.querySelectorAll<HTMLTableElement>('table')) {
    if (table.offsetParent === null) continue;
    const last = table.querySelector<HTMLElement>('thead tr > :last-child');
    if (!last || !table.querySelector('tbody tr > :last-child button')) continue;
    const cell = last.getBoundingClientRect();
    const box = scroller(table).getBoundingClientRect();
    if (cell.left < box.left - 1 || cell.right > box.right + 1) {
      faults.push(
        `the action column "${last.textContent?.trim()}" of ${table.closest('[data-testid]')?.getAttribute('data-testid') ?? 'a table'} is out of view`,
      );
    }
  }
  for (const row of content.querySelectorAll<HTMLTableRowElement>('tbody tr')) {
    const end = row.lastElementChild as HTMLElement | null;
    if (!end || getComputedStyle(end).position !== 'sticky') continue;
    const edge = end.getBoundingClientRect().left;
    for (const badge of row.querySelectorAll<HTMLElement>('.badge')) {
      if (!end.contains(badge) && badge.getBoundingClientRect().right > edge + 1)
        faults.push(`the badge "${badge.textContent}" is cut`);
    }
  }
  return faults;
}

/** Scrolls a long page to its first table (or else its end), for a second look; answers whether it scrolled. */
export function scrollToLowerPart(): boolean {
  const content = document.querySelector<HTMLElement>('[data-testid=page-content]');
  if (!content || content.scrollHeight <= content.clientHeight) return false;
  const table = content.querySelector('table');
  if (table && table.getBoundingClientRect().top > content.getBoundingClientRect().bottom - 100)
    table.scrollIntoView({ block: 'start' });
  else content.scrollTop = content.scrollHeight;
  return true;
}
