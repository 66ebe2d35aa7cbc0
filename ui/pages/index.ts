import type { PageRegistry } from '../shell/pageProps';
import { lazyPage } from '../shell/lazyPage';
import { DashboardPage } from './dashboard/DashboardPage';

/**
 * One line per page: `pageId: Component`. A page id without a line shows an empty content area.
 * The first screen's page is part of the start-up code; the others load when first opened.
 */
export const pages: PageRegistry = {
  dashboard: DashboardPage,
  immeubles: lazyPage(() => import('./immeubles/BuildingsPage').then((page) => page.BuildingsPage)),
  lots: lazyPage(() => import('./lots/LotsPage').then((page) => page.LotsPage)),
  locataires: lazyPage(() => import('./locataires/TenantsPage').then((page) => page.TenantsPage)),
  loyers: lazyPage(() => import('./loyers/LoyersPage').then((page) => page.LoyersPage)),
  quittances: lazyPage(() => import('./quittances/QuittancesPage').then((page) => page.QuittancesPage)),
  travaux: lazyPage(() => import('./travaux/TravauxPage').then((page) => page.TravauxPage)),
  artisans: lazyPage(() => import('./artisans/ArtisansPage').then((page) => page.ArtisansPage)),
  charges: lazyPage(() => import('./charges/ChargesPage').then((page) => page.ChargesPage)),
  ged: lazyPage(() => import('./ged/GedPage').then((page) => page.GedPage)),
  contrats: lazyPage(() => import('./contrats/ContratsPage').then((page) => page.ContratsPage)),
  banque: lazyPage(() => import('./banque/BankPage').then((page) => page.BankPage)),
  revisionirl: lazyPage(() => import('./revisionirl/RentRevisionPage').then((page) => page.RentRevisionPage)),
  impayes: lazyPage(() => import('./impayes/ArrearsPage').then((page) => page.ArrearsPage)),
  calendrier: lazyPage(() => import('./calendrier/CalendarPage').then((page) => page.CalendarPage)),
  bailleurs: lazyPage(() => import('./bailleurs/OwnersPage').then((page) => page.OwnersPage)),
  corbeille: lazyPage(() => import('./corbeille/TrashPage').then((page) => page.TrashPage)),
  audit: lazyPage(() => import('./audit/AuditJournalPage').then((page) => page.AuditJournalPage)),
  onboarding: lazyPage(() => import('./onboarding/OnboardingPage').then((page) => page.OnboardingPage)),
  misesajour: lazyPage(() => import('./misesajour/UpdatesPage').then((page) => page.UpdatesPage)),
  demo: lazyPage(() => import('./demo/DemoPage').then((page) => page.DemoPage)),
  configuration: lazyPage(() => import('./configuration/ConfigurationPage').then((page) => page.ConfigurationPage)),
  tresorerie: lazyPage(() => import('./tresorerie/CashflowPage').then((page) => page.CashflowPage)),
  simulation: lazyPage(() => import('./simulation/SimulationPage').then((page) => page.SimulationPage)),
};
