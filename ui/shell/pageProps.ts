import type { ComponentType } from 'preact';
import type { NavigationRequest, PageId } from './navigation';

// The inputs the frame gives each page.

export interface DashboardPageProps {
  onNavigate: (request: NavigationRequest) => void;
}

export interface TenantsPageProps {
  focusLocataireId: number | null;
  onFocusLocataireHandled: () => void;
  onOpenLot: (lotId: number) => void;
}

export interface BuildingsPageProps {
  focusImmeubleId: number | null;
  onFocusImmeubleHandled: () => void;
}

export interface LotsPageProps {
  focusLotId: number | null;
  onFocusLotHandled: () => void;
  onOpenLocataire: (locataireId: number) => void;
}

export interface WorksPageProps {
  focusTravauxId: number | null;
  onFocusTravauxHandled: () => void;
}

export interface ContractorsPageProps {
  focusArtisanId: number | null;
  onFocusArtisanHandled: () => void;
}

export interface DocumentsPageProps {
  focusGedDocumentId: number | null;
  onFocusGedDocumentHandled: () => void;
}

export interface OnboardingPageProps {
  onNavigate: (page: string) => void;
}

type NoInputs = Record<string, never>;

export interface PagePropsMap {
  dashboard: DashboardPageProps;
  locataires: TenantsPageProps;
  immeubles: BuildingsPageProps;
  lots: LotsPageProps;
  loyers: NoInputs;
  quittances: NoInputs;
  travaux: WorksPageProps;
  artisans: ContractorsPageProps;
  ged: DocumentsPageProps;
  revisionirl: NoInputs;
  impayes: NoInputs;
  charges: NoInputs;
  calendrier: NoInputs;
  contrats: NoInputs;
  banque: NoInputs;
  tresorerie: NoInputs;
  simulation: NoInputs;
  bailleurs: NoInputs;
  corbeille: NoInputs;
  audit: NoInputs;
  onboarding: OnboardingPageProps;
  misesajour: NoInputs;
  demo: NoInputs;
  configuration: NoInputs;
}

/** Which component shows each page; a page without one shows an empty content area. */
export type PageRegistry = { [K in PageId]?: ComponentType<PagePropsMap[K]> };
