import { useEffect, useState } from 'preact/hooks';
import {
  getDashboardStats,
  listAllDocumentsGed,
  listArtisans,
  listImmeubles,
  listLocataires,
  listLots,
  listTravaux,
  type DashboardStats,
} from '../../api';
import { firstAnswer } from '../../shell/boot';
import { formatEuroAmount } from '../../shell/format';
import type { DashboardPageProps } from '../../shell/pageProps';
import { DashboardSection, InfoPanel, ProgressCard, StatCard } from './cards';
import {
  amountToCollect,
  budgetConsumed,
  budgetHighlight,
  cashflowHighlight,
  collectionHighlight,
  countTone,
  errorText,
  lateWorksHighlight,
  loadSearchIndex,
  occupancyHighlight,
  occupancyLine,
  openEntry,
  percentText,
  refreshTime,
  searchView,
  signTone,
  startPolling,
  submitSearch,
  toCollectTone,
  trendText,
  trendTone,
  worksProgress,
  yearlyCashflow,
  type SearchEntry,
} from './dashboardModel';
import { PageFrame } from '../../shell/PageFrame';
import { useLatest } from '../../shell/useLatest';

const TREND_HINT =
  'Base de calcul: Revenus du mois précédent = somme des paiements du mois N-1 (loyer_mensuel.total_percu). ' +
  'Charges du mois précédent = charges propriétaires + mensualités (même base immeubles). ' +
  'Cash-flow du mois précédent = revenus N-1 - charges N-1.';

const SEARCH_PLACEHOLDER = "Rechercher dans toute l'application (locataires, immeubles, lots, documents, travaux...)";

const euro = formatEuroAmount;

/** The month's figures of the active owner, refreshed every 10 seconds, and one search over the records. */
export function DashboardPage({ onNavigate }: DashboardPageProps) {
  const [stats, setStats] = useState<DashboardStats | null>(null);
  const [firstLoad, setFirstLoad] = useState(true);
  const [error, setError] = useState<string | null>(null);
  const [refreshedAt, setRefreshedAt] = useState<Date | null>(null);
  const [query, setQuery] = useState('');
  const [indexing, setIndexing] = useState(true);
  const [index, setIndex] = useState<SearchEntry[]>([]);

  const indexLoads = useLatest();
  useEffect(() => {
    // Asked after the figures: commands run in order, so the figures still come first.
    const buildIndex = () => {
      void indexLoads.apply(
        () =>
          loadSearchIndex({
            locataires: listLocataires,
            immeubles: listImmeubles,
            lots: () => listLots(null),
            artisans: listArtisans,
            travaux: () => listTravaux(null, null, null),
            documents: () => listAllDocumentsGed({ scope: null, documentType: null }),
          }),
        (entries) => {
          setIndex(entries);
          setIndexing(false);
        },
      );
    };
    // The first figures were asked at start-up, right behind the lock check.
    const poller = startPolling(() => firstAnswer('dashboard', getDashboardStats), {
      onSuccess: (value) => {
        setStats(value);
        setRefreshedAt(new Date());
        setError(null);
      },
      onError: (e) => setError(errorText(e)),
      onSettled: () => setFirstLoad(false),
    });
    buildIndex();
    return () => poller.stop();
  }, [indexLoads]);

  if (firstLoad) {
    return (
      <PageFrame>
        <p class="text-sm text-gray-500">Chargement…</p>
      </PageFrame>
    );
  }
  if (error !== null) {
    return (
      <PageFrame>
        <p class="text-sm text-red-600" role="alert" data-testid="dashboard-error">
          {`Erreur : ${error}`}
        </p>
      </PageFrame>
    );
  }
  if (!stats) return null;

  const go = (page: string) => () => onNavigate({ page });
  const open = (entry: SearchEntry) => {
    setQuery('');
    onNavigate(openEntry(entry));
  };
  const view = searchView(index, query, indexing);
  const toCollect = amountToCollect(stats);
  const yearly = yearlyCashflow(stats);
  const budget = budgetConsumed(stats);

  return (
    <PageFrame data-testid="dashboard">
      <div class="flex flex-wrap items-baseline justify-between gap-2">
        <h2 class="text-xl font-semibold text-gray-800">Tableau de bord</h2>
        <span class="text-sm text-gray-500" data-testid="dashboard-refreshed">
          {`Dernière mise à jour : ${refreshTime(refreshedAt)}`}
        </span>
      </div>

      <div class="relative">
        <input
          type="search"
          class="input"
          placeholder={SEARCH_PLACEHOLDER}
          value={query}
          onInput={(e) => setQuery(e.currentTarget.value)}
          onKeyDown={(e) => {
            if (e.key !== 'Enter') return;
            e.preventDefault();
            const chosen = submitSearch(view);
            if (!chosen) return;
            setQuery(chosen.text);
            onNavigate(chosen.request);
          }}
        />
        {view.state === 'hidden' ? null : (
          <div
            class="absolute right-0 left-0 z-20 mt-1 max-h-96 overflow-y-auto rounded-lg border border-gray-200 bg-white shadow-lg"
            data-testid="dashboard-search-results"
          >
            {view.state === 'indexing' ? <p class="px-4 py-3 text-sm text-gray-500">Indexation en cours...</p> : null}
            {view.state === 'empty' ? <p class="px-4 py-3 text-sm text-gray-500">Aucun résultat</p> : null}
            {view.state === 'results'
              ? view.entries.map((entry) => (
                  <button
                    key={entry.key}
                    type="button"
                    class="flex w-full flex-col px-4 py-2 text-left hover:bg-gray-50"
                    data-result={entry.key}
                    onClick={() => open(entry)}
                  >
                    <span class="text-sm font-medium text-gray-800">{entry.title}</span>
                    <span class="text-xs text-gray-500">{entry.subtitle}</span>
                  </button>
                ))
              : null}
          </div>
        )}
      </div>

      <DashboardSection title="Pilotage">
        <InfoPanel
          title="Évolution vs mois précédent"
          hint={TREND_HINT}
          lines={[
            {
              label: 'Cash-flow',
              value: trendText(stats.solde_net_mois, stats.solde_net_mois_precedent),
              tone: trendTone(stats.solde_net_mois, stats.solde_net_mois_precedent),
            },
            {
              label: 'Revenus',
              value: trendText(stats.revenus_mensuels, stats.revenus_mensuels_precedent),
              tone: trendTone(stats.revenus_mensuels, stats.revenus_mensuels_precedent),
            },
            {
              label: 'Charges',
              value: trendText(stats.depenses_fixes_mensuelles, stats.depenses_fixes_mensuelles_precedent),
              tone: trendTone(stats.depenses_fixes_mensuelles, stats.depenses_fixes_mensuelles_precedent, true),
            },
          ]}
        />
        <InfoPanel
          title="Projection annuelle"
          lines={[
            {
              label: 'Cash-flow projeté',
              value: euro(stats.cashflow_annuel_projete),
              tone: signTone(stats.cashflow_annuel_projete),
            },
            {
              label: 'Travaux restants',
              value: euro(stats.travaux_prevus_restants),
              tone: stats.travaux_prevus_restants > 0 ? 'amber' : 'green',
            },
          ]}
        />
        <InfoPanel
          title="Alertes synthèse"
          lines={[
            {
              label: 'Chantiers en retard',
              value: String(stats.chantiers_en_retard),
              tone: countTone(stats.chantiers_en_retard, 'red'),
            },
            {
              label: 'Quittances à envoyer',
              value: String(stats.quittances_a_envoyer),
              tone: countTone(stats.quittances_a_envoyer, 'amber'),
            },
            {
              label: 'Loyers impayés',
              value: String(stats.locataires_en_retard),
              tone: countTone(stats.locataires_en_retard, 'red'),
            },
          ]}
        />
      </DashboardSection>

      <DashboardSection title="Locatif">
        <ProgressCard
          label="Taux d'encaissement du mois"
          percent={stats.taux_encaissement_mois}
          details={`${euro(stats.total_percu_mois)} perçus / ${euro(stats.total_du_mois)} dus`}
          highlight={collectionHighlight(stats.taux_encaissement_mois)}
        />
        <StatCard label="À percevoir ce mois" value={euro(toCollect)} tone={toCollectTone(toCollect)} />
        <StatCard
          label="Locataires sans paiement"
          value={String(stats.locataires_en_retard)}
          sub="retard ce mois"
          tone={countTone(stats.locataires_en_retard, 'amber')}
          onOpen={go('loyers')}
        />
        <StatCard
          label="Quittances à valider"
          value={String(stats.quittances_a_valider)}
          sub="générées"
          tone={countTone(stats.quittances_a_valider, 'amber')}
          onOpen={go('quittances')}
        />
        <StatCard
          label="Quittances à envoyer"
          value={String(stats.quittances_a_envoyer)}
          sub="validées"
          tone={countTone(stats.quittances_a_envoyer, 'amber')}
          onOpen={go('quittances')}
        />
      </DashboardSection>

      <DashboardSection title="Finance">
        <StatCard
          label="Revenus locatifs mensuels"
          value={euro(stats.revenus_mensuels)}
          sub="somme des loyers encaissés"
          tone="green"
        />
        <StatCard
          label="Charges + emprunts mensuels"
          value={euro(stats.depenses_fixes_mensuelles)}
          sub="charges propriétaires + mensualités"
          tone="orange"
        />
        <StatCard
          label="Cash-flow mensuel avant impôt"
          value={euro(stats.solde_net_mois)}
          sub="somme des cashflows immeubles"
          tone={signTone(stats.solde_net_mois)}
          highlight={cashflowHighlight(stats.solde_net_mois)}
        />
        <StatCard
          label="Cash-flow annuel avant impôt"
          value={euro(yearly)}
          sub="cash-flow mensuel × 12"
          tone={signTone(yearly)}
        />
      </DashboardSection>

      <DashboardSection title="Patrimoine">
        <StatCard
          label="Occupation"
          value={percentText(stats.taux_occupation_global)}
          sub={occupancyLine(stats)}
          highlight={occupancyHighlight(stats.taux_occupation_global)}
          onOpen={go('immeubles')}
        />
      </DashboardSection>

      <DashboardSection title="Travaux">
        <StatCard
          label="Dépenses travaux (mois)"
          value={euro(stats.depenses_travaux_mois)}
          sub="chantiers terminés"
          tone="orange"
        />
        <StatCard
          label="Travaux en retard"
          value={String(stats.chantiers_en_retard)}
          sub="en cours"
          tone={countTone(stats.chantiers_en_retard, 'red')}
          highlight={lateWorksHighlight(stats.chantiers_en_retard)}
          onOpen={go('travaux')}
        />
        <StatCard
          label="Écart travaux réel/prévu"
          value={euro(stats.travaux_variance_total)}
          sub="surcoût ou économie"
          tone={stats.travaux_variance_total <= 0 ? 'green' : 'red'}
        />
        <ProgressCard
          label="Avancement travaux"
          percent={worksProgress(stats)}
          details={`${stats.chantiers_termines} / ${stats.total_chantiers} chantiers terminés`}
          onOpen={go('travaux')}
        />
        <ProgressCard
          label="Budget travaux consommé"
          percent={budget}
          details={`${euro(stats.travaux_cout_reel_total)} / ${euro(stats.travaux_cout_prevu_total)}`}
          highlight={budgetHighlight(budget)}
          onOpen={go('travaux')}
        />
      </DashboardSection>

      {stats.total_locataires === 0 ? (
        <div class="card flex flex-col items-center gap-2 py-10 text-center" data-testid="dashboard-no-tenants">
          <span class="text-4xl" aria-hidden="true">
            🏠
          </span>
          <p class="font-medium text-gray-700">Aucun locataire enregistré.</p>
          <p class="text-sm text-gray-500">Commencez par ajouter vos locataires dans la section "Locataires".</p>
        </div>
      ) : null}
    </PageFrame>
  );
}
