import type { PageRegistry } from '../shell/pageProps';
import { ArtisansPage } from './artisans/ArtisansPage';
import { AuditJournalPage } from './audit/AuditJournalPage';
import { BankPage } from './banque/BankPage';
import { OwnersPage } from './bailleurs/OwnersPage';
import { CalendarPage } from './calendrier/CalendarPage';
import { DashboardPage } from './dashboard/DashboardPage';
import { ChargesPage } from './charges/ChargesPage';
import { ConfigurationPage } from './configuration/ConfigurationPage';
import { ContratsPage } from './contrats/ContratsPage';
import { DemoPage } from './demo/DemoPage';
import { TrashPage } from './corbeille/TrashPage';
import { GedPage } from './ged/GedPage';
import { ArrearsPage } from './impayes/ArrearsPage';
import { BuildingsPage } from './immeubles/BuildingsPage';
import { LotsPage } from './lots/LotsPage';
import { TenantsPage } from './locataires/TenantsPage';
import { LoyersPage } from './loyers/LoyersPage';
import { UpdatesPage } from './misesajour/UpdatesPage';
import { OnboardingPage } from './onboarding/OnboardingPage';
import { QuittancesPage } from './quittances/QuittancesPage';
import { RentRevisionPage } from './revisionirl/RentRevisionPage';
import { SimulationPage } from './simulation/SimulationPage';
import { CashflowPage } from './tresorerie/CashflowPage';
import { TravauxPage } from './travaux/TravauxPage';

/** One line per page: `pageId: Component`. A page id without a line shows an empty content area. */
export const pages: PageRegistry = {
  dashboard: DashboardPage,
  immeubles: BuildingsPage,
  lots: LotsPage,
  locataires: TenantsPage,
  loyers: LoyersPage,
  quittances: QuittancesPage,
  travaux: TravauxPage,
  artisans: ArtisansPage,
  charges: ChargesPage,
  ged: GedPage,
  contrats: ContratsPage,
  banque: BankPage,
  revisionirl: RentRevisionPage,
  impayes: ArrearsPage,
  calendrier: CalendarPage,
  bailleurs: OwnersPage,
  corbeille: TrashPage,
  audit: AuditJournalPage,
  onboarding: OnboardingPage,
  misesajour: UpdatesPage,
  demo: DemoPage,
  configuration: ConfigurationPage,
  tresorerie: CashflowPage,
  simulation: SimulationPage,
};
