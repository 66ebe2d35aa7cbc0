// What the dashboard works out from the figures: trends, highlight levels,
// bars, the search index and the refresh timer.
import type { Artisan, DashboardStats, GedDocument, Immeuble, Locataire, Lot, Travaux } from '../../api';
import type { FocusKey, NavigationRequest } from '../../shell/navigation';

export const REFRESH_MS = 10_000;
export const MAX_RESULTS = 10;

export type Highlight = 'none' | 'info' | 'warning' | 'critical';
export type Tone = 'neutral' | 'green' | 'red' | 'amber' | 'orange' | 'default';

const NEAR_ZERO = 0.0001;

/** The change of a figure against the previous one: "stable", "n/a", "+12.5 %" or "-3.0 %". */
export function trendText(current: number, previous: number): string {
  if (Math.abs(previous) < NEAR_ZERO) return Math.abs(current) < NEAR_ZERO ? 'stable' : 'n/a';
  const change = ((current - previous) / Math.abs(previous)) * 100;
  if (Math.abs(change) < 0.1) return 'stable';
  return `${change > 0 ? '+' : ''}${change.toFixed(1)} %`;
}

/** Green when the figure rose, red when it fell; the other way round for a cost. */
export function trendTone(current: number, previous: number, inverted = false): Tone {
  if (Math.abs(current - previous) < NEAR_ZERO) return 'neutral';
  const rose = current > previous;
  return rose !== inverted ? 'green' : 'red';
}

/** 87.5 → "87.5%": one decimal with a point, no blank. */
export function percentText(value: number): string {
  return `${value.toFixed(1)}%`;
}

/** The filled share of a bar: the percentage held to 0..100. */
export function barWidth(percent: number): number {
  if (!Number.isFinite(percent)) return 0;
  return Math.min(100, Math.max(0, percent));
}

/** Amber below 95 %, blue from there. */
export function barTone(percent: number): 'amber' | 'blue' {
  return percent < 95 ? 'amber' : 'blue';
}

export const collectionHighlight = (rate: number): Highlight => (rate < 100 ? 'warning' : 'none');
export const occupancyHighlight = (rate: number): Highlight => (rate < 95 ? 'warning' : 'info');
export const cashflowHighlight = (net: number): Highlight => (net < 0 ? 'critical' : 'info');
export const lateWorksHighlight = (count: number): Highlight => (count > 0 ? 'critical' : 'none');
export function budgetHighlight(consumed: number): Highlight {
  if (consumed > 100) return 'critical';
  if (consumed > 90) return 'warning';
  return 'none';
}

const cents = (euros: number): number => Math.round(euros * 100);

/** What is still to be received this month, never below 0; worked out in cents. */
export function amountToCollect(stats: Pick<DashboardStats, 'total_du_mois' | 'total_percu_mois'>): number {
  return Math.max(cents(stats.total_du_mois) - cents(stats.total_percu_mois), 0) / 100;
}

/** Red from 0.02 € on: a single cent left is green. */
export const toCollectTone = (amount: number): Tone => (cents(amount) > 1 ? 'red' : 'green');

export function worksProgress(stats: Pick<DashboardStats, 'chantiers_termines' | 'total_chantiers'>): number {
  return stats.total_chantiers > 0 ? (stats.chantiers_termines / stats.total_chantiers) * 100 : 0;
}

export function budgetConsumed(
  stats: Pick<DashboardStats, 'travaux_cout_reel_total' | 'travaux_cout_prevu_total'>,
): number {
  return stats.travaux_cout_prevu_total > 0
    ? (stats.travaux_cout_reel_total / stats.travaux_cout_prevu_total) * 100
    : 0;
}

/** Twelve unrounded months, rounded once where shown: 12 × 1 043,333… € is 12 520 €, not 12 519,96 €. */
export function yearlyCashflow(stats: Pick<DashboardStats, 'solde_net_mois'>): number {
  return stats.solde_net_mois * 12;
}

export const signTone = (amount: number): Tone => (amount >= 0 ? 'green' : 'red');
export const countTone = (count: number, bad: 'red' | 'amber'): Tone => (count > 0 ? bad : 'green');

/** "3 / 4 lots occupés sur 2 immeubles". */
export function occupancyLine(stats: Pick<DashboardStats, 'lots_occupes' | 'total_lots' | 'total_immeubles'>): string {
  const plural = stats.total_immeubles > 1 ? 's' : '';
  return `${stats.lots_occupes} / ${stats.total_lots} lots occupés sur ${stats.total_immeubles} immeuble${plural}`;
}

const pad = (n: number): string => String(n).padStart(2, '0');

/** "14/03/2025 09:05", or "—" before the first refresh. */
export function refreshTime(at: Date | null): string {
  if (!at) return '—';
  return `${pad(at.getDate())}/${pad(at.getMonth() + 1)}/${at.getFullYear()} ${pad(at.getHours())}:${pad(at.getMinutes())}`;
}

// ---- search ------------------------------------------------------------------

export type SearchKind = 'locataire' | 'immeuble' | 'lot' | 'artisan' | 'travaux' | 'document';

export interface SearchEntry {
  key: string;
  entityId: number;
  title: string;
  subtitle: string;
  page: string;
  kind: SearchKind;
}

export interface SearchLists {
  locataires: Locataire[];
  immeubles: Immeuble[];
  lots: Lot[];
  artisans: Artisan[];
  travaux: Travaux[];
  documents: GedDocument[];
}

const FOCUS: Record<SearchKind, FocusKey> = {
  locataire: 'focusLocataireId',
  immeuble: 'focusImmeubleId',
  lot: 'focusLotId',
  artisan: 'focusArtisanId',
  travaux: 'focusTravauxId',
  document: 'focusGedDocumentId',
};

const orDash = (text: string | null | undefined): string => (text ? text : '-');

function entry(kind: SearchKind, id: number, title: string, subtitle: string, page: string): SearchEntry {
  return { key: `${kind}-${id}`, entityId: id, title: title ?? '', subtitle, page, kind };
}

/** The index in the order of the six lists, each list in its own order. */
export function buildSearchIndex(lists: SearchLists): SearchEntry[] {
  return [
    ...lists.locataires.map((r) => entry('locataire', r.id, r.nom, `Locataire • ${orDash(r.ville)}`, 'locataires')),
    ...lists.immeubles.map((r) => entry('immeuble', r.id, r.nom, `Immeuble • ${orDash(r.adresse)}`, 'immeubles')),
    ...lists.lots.map((r) => entry('lot', r.id, r.reference_code, `Lot • ${orDash(r.immeuble_nom)}`, 'lots')),
    ...lists.artisans.map((r) => entry('artisan', r.id, r.nom, `Artisan • ${orDash(r.specialite)}`, 'artisans')),
    ...lists.travaux.map((r) => entry('travaux', r.id, r.titre, `Travaux • ${orDash(r.statut)}`, 'travaux')),
    ...lists.documents.map((r) => entry('document', r.id, r.original_filename, `Document • ${r.scope}`, 'ged')),
  ];
}

export type SearchView =
  { state: 'hidden' } | { state: 'indexing' } | { state: 'empty' } | { state: 'results'; entries: SearchEntry[] };

/**
 * What opens under the field: nothing while the text is blank, else the first ten
 * entries whose title or subtitle holds the text as typed, blanks included.
 */
export function searchView(index: SearchEntry[], text: string, indexing: boolean): SearchView {
  if (text.trim() === '') return { state: 'hidden' };
  if (indexing) return { state: 'indexing' };
  const wanted = text.toLowerCase();
  const entries: SearchEntry[] = [];
  for (const e of index) {
    if (e.title.toLowerCase().includes(wanted) || e.subtitle.toLowerCase().includes(wanted)) {
      entries.push(e);
      if (entries.length === MAX_RESULTS) break;
    }
  }
  return entries.length === 0 ? { state: 'empty' } : { state: 'results', entries };
}

/** The six lists asked together; any failure leaves the index empty, without a message. */
export async function loadSearchIndex(
  fetch: { [K in keyof SearchLists]: () => Promise<SearchLists[K]> },
): Promise<SearchEntry[]> {
  try {
    const [locataires, immeubles, lots, artisans, travaux, documents] = await Promise.all([
      fetch.locataires(),
      fetch.immeubles(),
      fetch.lots(),
      fetch.artisans(),
      fetch.travaux(),
      fetch.documents(),
    ]);
    return buildSearchIndex({ locataires, immeubles, lots, artisans, travaux, documents });
  } catch {
    return [];
  }
}

/** The entry that Enter opens: the first result, when there is one. */
export function firstResult(view: SearchView): SearchEntry | null {
  return view.state === 'results' ? view.entries[0] : null;
}

/** The move to a found record: its page and its focus key. */
export function openEntry(e: SearchEntry): NavigationRequest {
  return { page: e.page, [FOCUS[e.kind]]: e.entityId };
}

/** Enter in the field: the first result's move and an emptied field; nothing without a result. */
export function submitSearch(view: SearchView): { request: NavigationRequest; text: string } | null {
  const first = firstResult(view);
  return first ? { request: openEntry(first), text: '' } : null;
}

// ---- refresh -----------------------------------------------------------------

export interface Poller {
  stop(): void;
}

/**
 * Calls `load` now and then every `interval` ms from now; a tick that comes
 * while a call is still running sends nothing. After `stop`, answers are dropped.
 */
export function startPolling<T>(
  load: () => Promise<T>,
  handlers: { onSuccess: (value: T) => void; onError: (error: unknown) => void; onSettled?: () => void },
  interval = REFRESH_MS,
): Poller {
  let running = false;
  let stopped = false;
  const run = () => {
    if (running || stopped) return;
    running = true;
    load().then(
      (value) => {
        running = false;
        if (stopped) return;
        handlers.onSuccess(value);
        handlers.onSettled?.();
      },
      (error: unknown) => {
        running = false;
        if (stopped) return;
        handlers.onError(error);
        handlers.onSettled?.();
      },
    );
  };
  run();
  const timer = setInterval(run, interval);
  return {
    stop() {
      stopped = true;
      clearInterval(timer);
    },
  };
}

/** An error as the back end wrote it. */
export function errorText(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  return String(error);
}
