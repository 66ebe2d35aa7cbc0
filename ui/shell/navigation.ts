// The pages of the application and the navigation state of the frame.

export const PAGE_IDS = [
  'dashboard',
  'locataires',
  'immeubles',
  'lots',
  'loyers',
  'quittances',
  'travaux',
  'artisans',
  'ged',
  'revisionirl',
  'impayes',
  'charges',
  'calendrier',
  'contrats',
  'banque',
  'tresorerie',
  'simulation',
  'bailleurs',
  'corbeille',
  'audit',
  'onboarding',
  'misesajour',
  'demo',
  'configuration',
] as const;

export type PageId = (typeof PAGE_IDS)[number];

export function isPageId(id: string): id is PageId {
  return (PAGE_IDS as readonly string[]).includes(id);
}

export const FOCUS_KEYS = [
  'focusLocataireId',
  'focusLotId',
  'focusTravauxId',
  'focusImmeubleId',
  'focusArtisanId',
  'focusGedDocumentId',
] as const;

export type FocusKey = (typeof FOCUS_KEYS)[number];
export type FocusIds = Record<FocusKey, number | null>;

/** A move to a page, optionally asking it to bring one record forward. */
export interface NavigationRequest extends Partial<FocusIds> {
  page: string;
}

export interface NavigationState extends FocusIds {
  page: string;
}

export const initialNavigation: NavigationState = {
  page: 'dashboard',
  focusLocataireId: null,
  focusLotId: null,
  focusTravauxId: null,
  focusImmeubleId: null,
  focusArtisanId: null,
  focusGedDocumentId: null,
};

/** Page alone: the focus ids stay as they are. */
export function withPage(state: NavigationState, page: string): NavigationState {
  return state.page === page ? state : { ...state, page };
}

/** A request replaces all six focus ids; an absent key clears its id. */
export function applyNavigation(state: NavigationState, request: NavigationRequest): NavigationState {
  const next: NavigationState = { ...state, page: request.page };
  for (const key of FOCUS_KEYS) next[key] = request[key] ?? null;
  return next;
}

export function linkToLot(lotId: number): NavigationRequest {
  return { page: 'lots', focusLotId: lotId, focusLocataireId: null };
}

export function linkToTenant(locataireId: number): NavigationRequest {
  return { page: 'locataires', focusLotId: null, focusLocataireId: locataireId };
}

/** The tenant/lot links touch only their two ids; the four others stay. */
export function applyLink(state: NavigationState, link: NavigationRequest): NavigationState {
  return {
    ...state,
    page: link.page,
    focusLotId: link.focusLotId ?? null,
    focusLocataireId: link.focusLocataireId ?? null,
  };
}

export function clearFocus(state: NavigationState, key: FocusKey): NavigationState {
  return state[key] === null ? state : { ...state, [key]: null };
}
