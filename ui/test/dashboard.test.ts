import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { Artisan, GedDocument, Immeuble, Locataire, Lot, Travaux } from '../api';
import {
  amountToCollect,
  barTone,
  barWidth,
  budgetConsumed,
  budgetHighlight,
  buildSearchIndex,
  collectionHighlight,
  firstResult,
  loadSearchIndex,
  occupancyHighlight,
  occupancyLine,
  openEntry,
  percentText,
  refreshTime,
  searchView,
  startPolling,
  submitSearch,
  toCollectTone,
  trendText,
  trendTone,
  worksProgress,
  yearlyCashflow,
  type SearchEntry,
  type SearchLists,
} from '../pages/dashboard/dashboardModel';

describe('trend of a figure against the previous month', () => {
  it.each([
    [0, 0, 'stable'],
    [0.00005, -0.00005, 'stable'],
    [500, 0, 'n/a'],
    [-500, 0.00001, 'n/a'],
    [1000.5, 1000, 'stable'], // 0.05 %
    [1001, 1000, '+0.1 %'],
    [1125, 1000, '+12.5 %'],
    [970, 1000, '-3.0 %'],
    [-50, -100, '+50.0 %'], // from a loss to a smaller loss
    [-150, -100, '-50.0 %'],
  ])('%d against %d reads %s', (current, previous, want) => {
    expect(trendText(current, previous)).toBe(want);
  });

  it('is grey for equal figures, green up and red down, the other way for charges', () => {
    expect(trendTone(450, 450)).toBe('neutral');
    expect(trendTone(450, 450, true)).toBe('neutral');
    expect(trendTone(450.00005, 450)).toBe('neutral');
    expect(trendTone(500, 450)).toBe('green');
    expect(trendTone(400, 450)).toBe('red');
    expect(trendTone(500, 450, true)).toBe('red');
    expect(trendTone(400, 450, true)).toBe('green');
    // The charges line compares a figure with itself: stable in grey.
    expect([trendText(675, 675), trendTone(675, 675, true)]).toEqual(['stable', 'neutral']);
  });
});

describe('highlights', () => {
  it('collection: none at 100, warning below', () => {
    expect(collectionHighlight(100)).toBe('none');
    expect(collectionHighlight(120)).toBe('none');
    expect(collectionHighlight(99.9)).toBe('warning');
    expect(collectionHighlight(0)).toBe('warning');
  });

  it('occupancy: info from 95, warning below', () => {
    expect(occupancyHighlight(95)).toBe('info');
    expect(occupancyHighlight(94.9)).toBe('warning');
  });

  it('budget consumed: none to 90, warning to 100, critical above', () => {
    expect(budgetHighlight(90)).toBe('none');
    expect(budgetHighlight(90.1)).toBe('warning');
    expect(budgetHighlight(100)).toBe('warning');
    expect(budgetHighlight(100.1)).toBe('critical');
    const noPlan = budgetConsumed({ travaux_cout_reel_total: 300, travaux_cout_prevu_total: 0 });
    expect(noPlan).toBe(0);
    expect(budgetHighlight(noPlan)).toBe('none');
    expect(budgetConsumed({ travaux_cout_reel_total: 1100, travaux_cout_prevu_total: 1000 })).toBeCloseTo(110, 10);
  });
});

describe('bars and numbers', () => {
  it('holds the bar to 0..100 and leaves the number as it is', () => {
    expect(barWidth(135.5)).toBe(100);
    expect(barWidth(-12)).toBe(0);
    expect(barWidth(87.5)).toBe(87.5);
    expect(percentText(135.5)).toBe('135.5%');
    expect(percentText(-12)).toBe('-12.0%');
    expect(percentText(87.54)).toBe('87.5%');
  });

  it('draws the bar amber below 95 and blue from there', () => {
    expect(barTone(94.9)).toBe('amber');
    expect(barTone(95)).toBe('blue');
  });

  it('says immeuble for one building and immeubles for two', () => {
    expect(occupancyLine({ lots_occupes: 1, total_lots: 2, total_immeubles: 1 })).toBe(
      '1 / 2 lots occupés sur 1 immeuble',
    );
    expect(occupancyLine({ lots_occupes: 3, total_lots: 4, total_immeubles: 2 })).toBe(
      '3 / 4 lots occupés sur 2 immeubles',
    );
    expect(occupancyLine({ lots_occupes: 0, total_lots: 0, total_immeubles: 0 })).toBe(
      '0 / 0 lots occupés sur 0 immeuble',
    );
  });

  it('shows one cent left to collect in green and two in red, in cents', () => {
    const one = amountToCollect({ total_du_mois: 1.01, total_percu_mois: 1 });
    expect(one).toBe(0.01);
    expect(toCollectTone(one)).toBe('green');
    const two = amountToCollect({ total_du_mois: 0.05, total_percu_mois: 0.03 });
    expect(two).toBe(0.02);
    expect(toCollectTone(two)).toBe('red');
    expect(amountToCollect({ total_du_mois: 100, total_percu_mois: 250 })).toBe(0);
  });

  it('works out the yearly cash-flow from the unrounded month', () => {
    const yearly = (month: number) => Math.round(yearlyCashflow({ solde_net_mois: month }) * 100) / 100;
    expect(yearly(2086.67 - 12520 / 12)).toBe(12520.04);
    expect(yearly(-12520 / 12)).toBe(-12520);
    expect(yearly(1413.27)).toBe(16959.24);
  });

  it('works progress is 0 without works', () => {
    expect(worksProgress({ chantiers_termines: 0, total_chantiers: 0 })).toBe(0);
    expect(worksProgress({ chantiers_termines: 1, total_chantiers: 4 })).toBe(25);
  });

  it('writes the refresh time as day/month/year hour:minute', () => {
    expect(refreshTime(new Date(2025, 2, 14, 9, 5, 59))).toBe('14/03/2025 09:05');
    expect(refreshTime(null)).toBe('—');
  });
});

const lists = (over: Partial<SearchLists> = {}): SearchLists => ({
  locataires: [
    { id: 7, nom: 'Martin Dupont', ville: 'Lyon' } as Locataire,
    { id: 8, nom: 'Sans Ville', ville: '' } as Locataire,
  ],
  immeubles: [{ id: 3, nom: 'Les Tilleuls', adresse: '12 rue des Lilas' } as Immeuble],
  lots: [{ id: 12, reference_code: 'A-101', immeuble_nom: 'Les Tilleuls' } as Lot],
  artisans: [{ id: 4, nom: 'Plomberie Martin', specialite: '' } as Artisan],
  travaux: [{ id: 5, titre: 'Toiture', statut: 'en_cours' } as Travaux],
  documents: [{ id: 9, original_filename: 'devis.pdf', scope: 'travaux' } as GedDocument],
  ...over,
});

describe('search', () => {
  const index = buildSearchIndex(lists());

  it('indexes the six lists in order with their subtitles', () => {
    expect(index.map((e) => [e.key, e.title, e.subtitle, e.page])).toEqual([
      ['locataire-7', 'Martin Dupont', 'Locataire • Lyon', 'locataires'],
      ['locataire-8', 'Sans Ville', 'Locataire • -', 'locataires'],
      ['immeuble-3', 'Les Tilleuls', 'Immeuble • 12 rue des Lilas', 'immeubles'],
      ['lot-12', 'A-101', 'Lot • Les Tilleuls', 'lots'],
      ['artisan-4', 'Plomberie Martin', 'Artisan • -', 'artisans'],
      ['travaux-5', 'Toiture', 'Travaux • en_cours', 'travaux'],
      ['document-9', 'devis.pdf', 'Document • travaux', 'ged'],
    ]);
  });

  it('matches title or subtitle without case', () => {
    const view = searchView(index, 'MARTIN', false);
    expect(view.state === 'results' && view.entries.map((e) => e.key)).toEqual(['locataire-7', 'artisan-4']);
    const bySubtitle = searchView(index, 'tilleuls', false);
    expect(bySubtitle.state === 'results' && bySubtitle.entries.map((e) => e.key)).toEqual(['immeuble-3', 'lot-12']);
  });

  it('keeps leading blanks in the text and shows nothing for blanks only', () => {
    expect(searchView(index, '   ', false)).toEqual({ state: 'hidden' });
    expect(searchView(index, '', true)).toEqual({ state: 'hidden' });
    // " dupont" is inside "Martin Dupont"; " martin" is in no title that has a blank before it but one.
    const blank = searchView(index, ' dupont', false);
    expect(blank.state === 'results' && blank.entries.map((e) => e.key)).toEqual(['locataire-7']);
    expect(searchView(index, ' toiture', false)).toEqual({ state: 'empty' });
  });

  it('says so while indexing and when nothing matches', () => {
    expect(searchView(index, 'a', true)).toEqual({ state: 'indexing' });
    expect(searchView(index, 'zzz', false)).toEqual({ state: 'empty' });
    expect(firstResult({ state: 'empty' })).toBeNull();
  });

  it('shows the first ten of eleven matches; Enter opens the first with its focus', () => {
    const many = buildSearchIndex(
      lists({
        locataires: Array.from(
          { length: 11 },
          (_, i) => ({ id: i + 1, nom: `Durand ${i + 1}`, ville: '' }) as Locataire,
        ),
      }),
    );
    const view = searchView(many, 'durand', false);
    expect(view.state === 'results' && view.entries.map((e) => e.entityId)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
    const first = firstResult(view) as SearchEntry;
    expect(openEntry(first)).toEqual({ page: 'locataires', focusLocataireId: 1 });
    expect(submitSearch(view)).toEqual({ request: { page: 'locataires', focusLocataireId: 1 }, text: '' });
    expect(submitSearch(searchView(many, 'zzz', false))).toBeNull();
    expect(submitSearch(searchView(many, 'durand', true))).toBeNull();
  });

  it('sends each kind with its focus key', () => {
    expect(index.map(openEntry)).toEqual([
      { page: 'locataires', focusLocataireId: 7 },
      { page: 'locataires', focusLocataireId: 8 },
      { page: 'immeubles', focusImmeubleId: 3 },
      { page: 'lots', focusLotId: 12 },
      { page: 'artisans', focusArtisanId: 4 },
      { page: 'travaux', focusTravauxId: 5 },
      { page: 'ged', focusGedDocumentId: 9 },
    ]);
  });

  it('leaves the index empty when one list fails', async () => {
    const l = lists();
    const fetchers = {
      locataires: async () => l.locataires,
      immeubles: async () => l.immeubles,
      lots: async () => l.lots,
      artisans: async () => l.artisans,
      travaux: async () => l.travaux,
      documents: async () => l.documents,
    };
    expect(await loadSearchIndex(fetchers)).toHaveLength(7);
    expect(
      await loadSearchIndex({ ...fetchers, travaux: () => Promise.reject('Commande inconnue : list_travaux') }),
    ).toEqual([]);
  });
});

describe('refresh every 10 seconds', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  /** A load whose answers the test releases one by one. */
  function controlledLoad() {
    const pending: { resolve: (n: number) => void; reject: (e: unknown) => void }[] = [];
    const load = vi.fn(() => new Promise<number>((resolve, reject) => pending.push({ resolve, reject })));
    return { load, pending };
  }

  it('ticks 10 s after opening, not 10 s after the first answer', async () => {
    const { load, pending } = controlledLoad();
    const onSuccess = vi.fn();
    const poller = startPolling(load, { onSuccess, onError: vi.fn() });
    expect(load).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(4_000);
    pending[0].resolve(1);
    await vi.advanceTimersByTimeAsync(5_999);
    expect(load).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(load).toHaveBeenCalledTimes(2);
    expect(onSuccess).toHaveBeenCalledWith(1);
    poller.stop();
  });

  it('sends nothing on a tick while a call still runs', async () => {
    const { load, pending } = controlledLoad();
    const poller = startPolling(load, { onSuccess: vi.fn(), onError: vi.fn() });
    await vi.advanceTimersByTimeAsync(30_000);
    expect(load).toHaveBeenCalledTimes(1);
    pending[0].resolve(1);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(load).toHaveBeenCalledTimes(2);
    poller.stop();
  });

  it('keeps polling after a failure, reports each outcome, and stops when left', async () => {
    const { load, pending } = controlledLoad();
    const onSuccess = vi.fn();
    const onError = vi.fn();
    const poller = startPolling(load, { onSuccess, onError });
    pending[0].reject('no such column: t.cout_prevu');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(onError).toHaveBeenCalledWith('no such column: t.cout_prevu');
    expect(load).toHaveBeenCalledTimes(2);
    pending[1].resolve(2);
    await vi.advanceTimersByTimeAsync(0);
    expect(onSuccess).toHaveBeenCalledWith(2);

    await vi.advanceTimersByTimeAsync(10_000);
    poller.stop();
    pending[2].resolve(3);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(onSuccess).toHaveBeenCalledTimes(1);
    expect(load).toHaveBeenCalledTimes(3);
  });
});
