import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import type { ComponentType } from 'preact';
import { pages } from '../pages';
import { CommandPalette } from './CommandPalette';
import {
  applyLink,
  applyNavigation,
  clearFocus,
  initialNavigation,
  isPageId,
  linkToLot,
  linkToTenant,
  withPage,
  type FocusKey,
  type NavigationRequest,
  type NavigationState,
  type PageId,
} from './navigation';
import { NotificationProvider, NotificationStack } from './notifications';
import { PageHeader } from './PageHeader';
import { SHORTCUTS, useShortcuts } from './shortcuts';
import { Sidebar } from './Sidebar';

/** The frame around every page: sidebar, header, current page, palette and notifications. */
export function AppShell() {
  const [nav, setNav] = useState<NavigationState>(initialNavigation);
  const [paletteOpen, setPaletteOpen] = useState(false);

  const setPage = useCallback((page: string) => setNav((s) => withPage(s, page)), []);
  const navigate = useCallback((request: NavigationRequest) => setNav((s) => applyNavigation(s, request)), []);
  const openLot = useCallback((lotId: number) => setNav((s) => applyLink(s, linkToLot(lotId))), []);
  const openTenant = useCallback((id: number) => setNav((s) => applyLink(s, linkToTenant(id))), []);
  const handled = useMemo(() => {
    const clear = (key: FocusKey) => () => setNav((s) => clearFocus(s, key));
    return {
      onFocusLocataireHandled: clear('focusLocataireId'),
      onFocusLotHandled: clear('focusLotId'),
      onFocusTravauxHandled: clear('focusTravauxId'),
      onFocusImmeubleHandled: clear('focusImmeubleId'),
      onFocusArtisanHandled: clear('focusArtisanId'),
      onFocusGedDocumentHandled: clear('focusGedDocumentId'),
    };
  }, []);

  const shortcuts = useMemo(() => ({ [SHORTCUTS.SEARCH]: () => setPaletteOpen(true) }), []);
  useShortcuts(shortcuts);
  const closePalette = useCallback(() => setPaletteOpen(false), []);

  const inputs = (page: PageId): Record<string, unknown> => {
    switch (page) {
      case 'dashboard':
        return { onNavigate: navigate };
      case 'locataires':
        return {
          focusLocataireId: nav.focusLocataireId,
          onFocusLocataireHandled: handled.onFocusLocataireHandled,
          onOpenLot: openLot,
        };
      case 'immeubles':
        return { focusImmeubleId: nav.focusImmeubleId, onFocusImmeubleHandled: handled.onFocusImmeubleHandled };
      case 'lots':
        return {
          focusLotId: nav.focusLotId,
          onFocusLotHandled: handled.onFocusLotHandled,
          onOpenLocataire: openTenant,
        };
      case 'travaux':
        return { focusTravauxId: nav.focusTravauxId, onFocusTravauxHandled: handled.onFocusTravauxHandled };
      case 'artisans':
        return { focusArtisanId: nav.focusArtisanId, onFocusArtisanHandled: handled.onFocusArtisanHandled };
      case 'ged':
        return {
          focusGedDocumentId: nav.focusGedDocumentId,
          onFocusGedDocumentHandled: handled.onFocusGedDocumentHandled,
        };
      case 'onboarding':
        return { onNavigate: setPage };
      default:
        return {};
    }
  };

  const page = nav.page;
  // Each page opens at its top, not where the previous one was scrolled to.
  const content = useRef<HTMLElement>(null);
  // biome-ignore lint/correctness/useExhaustiveDependencies: the page change is the trigger
  useEffect(() => {
    if (content.current) content.current.scrollTop = 0;
  }, [page]);
  const Page = isPageId(page) ? (pages[page] as ComponentType<Record<string, unknown>> | undefined) : undefined;

  return (
    <NotificationProvider>
      <div class="flex h-full w-full overflow-hidden bg-gray-50" data-testid="app-shell">
        <Sidebar current={page} onChange={setPage} />
        <div class="flex min-w-0 flex-1 flex-col">
          <PageHeader page={page} />
          <main ref={content} class="min-h-0 flex-1 overflow-y-auto" data-testid="page-content" data-page={page}>
            {Page && isPageId(page) ? <Page key={page} {...inputs(page)} /> : null}
          </main>
        </div>
        <CommandPalette open={paletteOpen} onClose={closePalette} onSelect={setPage} />
        <NotificationStack />
      </div>
    </NotificationProvider>
  );
}
