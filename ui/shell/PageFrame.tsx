import type { ComponentChildren, JSX } from 'preact';

/**
 * How a page lays out its cards: one under the other, the list beside its detail (a wide list, or
 * a narrow column of cards; one under the other below 1280 px), or two or three columns from 1280 px
 * (three from 1536 px for the pages whose cards need the room).
 */
export type FrameLayout = 'stack' | 'split' | 'list-detail' | 'columns-2' | 'columns-3' | 'columns-3-wide';

const GRID: Record<FrameLayout, string> = {
  stack: 'flex flex-col gap-6',
  split: 'tenants-layout',
  'list-detail': 'grid grid-cols-1 items-start gap-6 xl:grid-cols-[20rem_minmax(0,1fr)]',
  'columns-2': 'grid grid-cols-1 gap-6 xl:grid-cols-2',
  'columns-3': 'grid grid-cols-1 gap-6 xl:grid-cols-3',
  'columns-3-wide': 'grid grid-cols-1 gap-6 2xl:grid-cols-3',
};

export type PageFrameProps = {
  layout?: FrameLayout;
  /** Keeps a short page's cards to a readable width. */
  narrow?: boolean;
  children: ComponentChildren;
} & Omit<JSX.HTMLAttributes<HTMLDivElement>, 'class' | 'className' | 'children'>;

/**
 * The frame every page renders into: the same margin (1.5rem) from the header, the sidebar and the
 * window's edge on every page, and the grid of its cards. The page's own attributes (its test id,
 * what it tells the tests) go on the grid.
 */
export function PageFrame({ layout = 'stack', narrow = false, children, ...attributes }: PageFrameProps) {
  return (
    <div class="p-6" data-testid="page-frame" data-layout={layout}>
      <div {...attributes} class={`${GRID[layout]} ${narrow ? 'max-w-3xl' : ''}`}>
        {children}
      </div>
    </div>
  );
}
