import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  deleteTravaux,
  getTravauxStats,
  listArtisans,
  listImmeubles,
  listLots,
  listTravaux,
  type Artisan,
  type Immeuble,
  type Lot,
  type Travaux,
  type TravauxForm,
  type TravauxStats,
} from '../../api';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { stickyEndCell } from '../../shell/listCard';
import { formatEuroAmount, formatSignedEuro } from '../../shell/format';
import { errorText, useFailureNotice, useNotification } from '../../shell/notifications';
import type { WorksPageProps } from '../../shell/pageProps';
import { useLatest } from '../../shell/useLatest';
import { OverdueChip, PriorityBadge, StatusBadge } from './badges';
import { TravauxDetailDialog } from './TravauxDetailDialog';
import { TravauxDocumentsDialog } from './TravauxDocumentsDialog';
import { TravauxEditor } from './TravauxEditor';
import {
  emptyTravauxForm,
  formFromWork,
  formatVariancePercent,
  formatWorkDate,
  searchWorks,
  signedTone,
  travauxStatusOptions,
} from './worksModel';
import { PageFrame } from '../../shell/PageFrame';

function StatTile({
  icon,
  value,
  label,
  tone,
}: {
  icon: string;
  value: ComponentChildren;
  label: string;
  tone: string;
}) {
  return (
    <div class="card flex min-w-0 items-center gap-2 p-3" data-stat={label}>
      <span class="text-xl" aria-hidden>
        {icon}
      </span>
      <div class="min-w-0">
        <div class={`text-2xl font-bold tabular-nums ${tone}`}>{value}</div>
        <div class="text-xs leading-tight text-gray-500">{label}</div>
      </div>
    </div>
  );
}

function TravauxStatsStrip({ stats }: { stats: TravauxStats }) {
  return (
    <div class="grid grid-cols-2 gap-3 md:grid-cols-4 xl:grid-cols-8" data-testid="travaux-stats">
      <StatTile icon="🏗️" value={stats.total} label="Total" tone="text-gray-700" />
      <StatTile icon="📋" value={stats.planifies} label="Planifiés" tone="text-amber-600" />
      <StatTile icon="⚙️" value={stats.en_cours} label="En cours" tone="text-blue-600" />
      <StatTile icon="✅" value={stats.termines} label="Terminés" tone="text-green-600" />
      <StatTile icon="⏰" value={stats.overdue} label="En retard" tone="text-red-600" />
      <StatTile
        icon="📈"
        value={`${Math.round(stats.taux_avancement)} %`}
        label="Taux d'avancement"
        tone="text-indigo-600"
      />
      <div class="card flex items-center gap-2 p-3 md:col-span-2" data-stat="Budget">
        <span class="text-xl" aria-hidden>
          💰
        </span>
        <div class="text-sm">
          <div>
            <span class="font-semibold tabular-nums">{formatEuroAmount(stats.cout_prevu_total)}</span> prévu
          </div>
          <div>
            <span class="font-semibold tabular-nums">{formatEuroAmount(stats.cout_reel_total)}</span> réel
          </div>
          <div class="text-xs text-gray-500">
            Dépassement global:{' '}
            <span class={`font-semibold ${signedTone(stats.depassement_global)}`}>
              {formatSignedEuro(stats.depassement_global)}
            </span>
          </div>
        </div>
      </div>
    </div>
  );
}

interface Loaded {
  works: Travaux[];
  stats: TravauxStats | null;
  artisans: Artisan[];
  buildings: Immeuble[];
  lots: Lot[];
}

/** The works of the active owner: figures, filters, the table and the three dialogs. */
export function TravauxPage({ focusTravauxId, onFocusTravauxHandled }: WorksPageProps) {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [data, setData] = useState<Loaded>({ works: [], stats: null, artisans: [], buildings: [], lots: [] });
  const [firstLoad, setFirstLoad] = useState(true);
  const [statusFilter, setStatusFilter] = useState('');
  const [buildingFilter, setBuildingFilter] = useState<number | null>(null);
  const [search, setSearch] = useState('');
  const [editorForm, setEditorForm] = useState<TravauxForm | null>(null);
  const [documentsOf, setDocumentsOf] = useState<{ id: number; titre: string } | null>(null);
  const [detailId, setDetailId] = useState<number | null>(null);
  const loads = useLatest();
  const focusLoads = useLatest();
  const works = useRef<Travaux[]>([]);
  works.current = data.works;

  const load = useCallback(async () => {
    const answer = await loads.run(() =>
      Promise.all([
        listTravaux(buildingFilter, null, statusFilter === '' ? null : statusFilter),
        getTravauxStats(),
        listArtisans(),
        listImmeubles(),
        listLots(null),
      ]),
    );
    if (answer.kind === 'overtaken') return;
    if (answer.kind === 'value') {
      const [w, stats, artisans, buildings, lots] = answer.value;
      setData({
        works: w,
        stats,
        artisans,
        buildings: [...buildings].sort((a, b) => a.nom.localeCompare(b.nom, 'fr')),
        lots,
      });
    } else {
      notify.error('Chargement', errorText(answer.reason));
    }
    setFirstLoad(false);
  }, [buildingFilter, statusFilter, notify, loads]);
  useEffect(() => void load(), [load]);

  useEffect(() => {
    if (focusTravauxId == null) return;
    if (works.current.some((w) => w.id === focusTravauxId)) {
      setDetailId(focusTravauxId);
      onFocusTravauxHandled();
      return;
    }
    void focusLoads
      .apply(
        () => listTravaux(null, null, null),
        (all) => {
          const hit = all.find((w) => w.id === focusTravauxId);
          if (!hit) return;
          setBuildingFilter(hit.immeuble_id);
          setStatusFilter('');
          setSearch('');
          setDetailId(hit.id);
        },
        fail,
      )
      .finally(onFocusTravauxHandled);
  }, [focusTravauxId, onFocusTravauxHandled, fail, focusLoads]);

  const shown = useMemo(() => searchWorks(data.works, search), [data.works, search]);
  const filtered = search !== '' || statusFilter !== '' || buildingFilter !== null;
  const startCreate = () => setEditorForm(emptyTravauxForm(buildingFilter));

  const remove = async (work: Travaux) => {
    if (!window.confirm(`Supprimer "${work.titre}" ? Cette action est irréversible.`)) return;
    try {
      await deleteTravaux(work.id);
    } catch (e) {
      fail(e);
      return;
    }
    notify.success('Chantier supprimé');
    await load();
  };

  const iconButton = (icon: string, title: string, onClick: () => void) => (
    <button
      type="button"
      class="rounded px-1.5 py-1 hover:bg-gray-100"
      title={title}
      aria-label={title}
      onClick={onClick}
    >
      {icon}
    </button>
  );

  return (
    <PageFrame data-testid="travaux-page">
      {data.stats ? <TravauxStatsStrip stats={data.stats} /> : null}

      <section class="card p-0">
        <div class="flex flex-wrap items-center gap-2 border-b border-gray-100 p-4">
          <input
            class="input w-56"
            type="search"
            placeholder="Rechercher…"
            value={search}
            onInput={(e) => setSearch(e.currentTarget.value)}
          />
          <select
            class="input w-48"
            name="filtre_statut"
            aria-label="Statut"
            value={statusFilter}
            onChange={(e) => setStatusFilter(e.currentTarget.value)}
          >
            <option value="">Tous les statuts</option>
            {travauxStatusOptions.map((o) => (
              <option key={o.code} value={o.code}>
                {o.label}
              </option>
            ))}
          </select>
          <select
            class="input w-56"
            name="filtre_immeuble"
            aria-label="Immeuble"
            value={buildingFilter === null ? '' : String(buildingFilter)}
            onChange={(e) => setBuildingFilter(e.currentTarget.value === '' ? null : Number(e.currentTarget.value))}
          >
            <option value="">Tous les immeubles</option>
            {data.buildings.map((b) => (
              <option key={b.id} value={String(b.id)}>
                {b.nom}
              </option>
            ))}
          </select>
          <button type="button" class="btn-primary ml-auto whitespace-nowrap" onClick={startCreate}>
            + Nouveau chantier
          </button>
        </div>

        {firstLoad ? (
          <p class="p-6 text-sm text-gray-500">Chargement…</p>
        ) : shown.length === 0 ? (
          <EmptyState
            {...emptyStatePresets.travaux}
            description={
              filtered ? 'Aucun chantier ne correspond aux filtres actuels.' : emptyStatePresets.travaux.description
            }
            action={{ label: '+ Nouveau chantier', onClick: startCreate }}
          />
        ) : (
          <div class="overflow-x-auto">
            <table class="w-full text-sm" data-testid="travaux-table">
              <thead>
                <tr class="table-header">
                  <th class="px-2 py-3 xl:px-3">Chantier</th>
                  <th class="px-2 py-3 xl:px-3">Localisation</th>
                  {/* Below 1280 px the artisan, the actual cost, the gap and the priority join the cells beside them. */}
                  <th class="hidden px-2 py-3 xl:px-3 xl:table-cell">Artisan</th>
                  <th class="px-2 py-3 xl:px-3">Dates</th>
                  <th class="px-2 py-3 xl:px-3 text-right">
                    <span class="hidden xl:inline">Coût prévu</span>
                    <span class="xl:hidden">Budget</span>
                  </th>
                  <th class="hidden px-2 py-3 xl:px-3 text-right xl:table-cell">Coût réel</th>
                  <th class="hidden px-2 py-3 xl:px-3 text-right xl:table-cell">Écart budget</th>
                  <th class="hidden px-2 py-3 xl:px-3 xl:table-cell">Priorité</th>
                  <th class="px-2 py-3 xl:px-3">Statut</th>
                  {/* The actions stay in sight when a narrow window scrolls the table sideways. */}
                  <th class={`${stickyEndCell} px-2 py-3 xl:px-3`}>
                    <span class="sr-only">Actions</span>
                  </th>
                </tr>
              </thead>
              <tbody>
                {shown.map((w) => {
                  const overBudget = w.cout_prevu > 0 && w.cout_reel > w.cout_prevu;
                  return (
                    <tr key={w.id} class="table-row bg-white align-top hover:bg-gray-50" data-travaux-id={w.id}>
                      <td class="px-2 py-3 xl:px-3">
                        <div class="font-semibold text-gray-900">{w.titre}</div>
                        {w.categorie ? <div class="text-xs text-gray-500">{w.categorie}</div> : null}
                        {w.artisan_nom ? <div class="text-xs text-gray-500 xl:hidden">🔧 {w.artisan_nom}</div> : null}
                      </td>
                      <td class="px-2 py-3 xl:px-3">
                        <div>{w.immeuble_nom ?? '—'}</div>
                        {w.lot_ref ? <div class="text-xs text-gray-500">Lot {w.lot_ref}</div> : null}
                      </td>
                      <td class="hidden px-2 py-3 xl:px-3 xl:table-cell">
                        {w.artisan_nom ?? <span class="text-gray-300">—</span>}
                      </td>
                      <td class="px-2 py-3 xl:px-3 text-xs whitespace-nowrap text-gray-600">
                        {/* Below 1280 px the dates go without their words: start, → planned end, ✓ actual end. */}
                        <div title="Début">
                          <span class="hidden xl:inline">Début : </span>
                          {formatWorkDate(w.date_debut)}
                        </div>
                        <div title="Fin prévue">
                          <span class="hidden xl:inline">Fin prévue : </span>
                          <span class="xl:hidden">→ </span>
                          {formatWorkDate(w.date_fin_prevue)}
                        </div>
                        {w.date_fin_reelle ? (
                          <div class="text-green-600" title="Fin réelle">
                            <span class="hidden xl:inline">Fin réelle : </span>
                            <span class="xl:hidden">✓ </span>
                            {formatWorkDate(w.date_fin_reelle)}
                          </div>
                        ) : null}
                      </td>
                      <td class="px-2 py-3 xl:px-3 text-right whitespace-nowrap tabular-nums">
                        <div>{w.cout_prevu > 0 ? formatEuroAmount(w.cout_prevu) : '—'}</div>
                        <div class="text-xs xl:hidden">
                          {w.cout_reel > 0 ? (
                            <span class={overBudget ? 'font-medium text-red-600' : 'text-gray-600'}>
                              {formatEuroAmount(w.cout_reel)} réel
                            </span>
                          ) : null}
                        </div>
                        <div class={`text-xs xl:hidden ${signedTone(w.budget_variance_amount)}`}>
                          {formatSignedEuro(w.budget_variance_amount)}
                        </div>
                      </td>
                      <td
                        class="hidden px-2 py-3 xl:px-3 text-right whitespace-nowrap tabular-nums xl:table-cell"
                        data-cell="cout_reel"
                      >
                        {w.cout_reel > 0 ? (
                          <span class={overBudget ? 'font-medium text-red-600' : ''}>
                            {formatEuroAmount(w.cout_reel)}
                          </span>
                        ) : (
                          <span class="text-gray-300">—</span>
                        )}
                      </td>
                      <td class="hidden px-2 py-3 xl:px-3 text-right whitespace-nowrap tabular-nums xl:table-cell">
                        <div class={signedTone(w.budget_variance_amount)}>
                          {formatSignedEuro(w.budget_variance_amount)}
                        </div>
                        <div class="text-xs text-gray-500">{formatVariancePercent(w.budget_variance_percent)}</div>
                      </td>
                      <td class="hidden px-2 py-3 xl:px-3 xl:table-cell">
                        <PriorityBadge code={w.priority} />
                      </td>
                      <td class="px-2 py-3 xl:px-3">
                        <div class="mb-1 xl:hidden">
                          <PriorityBadge code={w.priority} />
                        </div>
                        <StatusBadge code={w.statut} />
                        {w.is_overdue ? (
                          <div class="mt-1">
                            <OverdueChip />
                          </div>
                        ) : null}
                      </td>
                      <td class={`${stickyEndCell} px-2 py-3 xl:px-3 whitespace-nowrap`}>
                        {/* Two by two below 1280 px, in a row above. */}
                        <div class="grid grid-cols-[auto_auto] xl:flex">
                          {iconButton('👁️', 'Détail', () => setDetailId(w.id))}
                          {iconButton('📎', 'Documents', () => setDocumentsOf({ id: w.id, titre: w.titre }))}
                          {iconButton('✏️', 'Modifier', () => setEditorForm(formFromWork(w)))}
                          {iconButton('🗑️', 'Supprimer', () => void remove(w))}
                        </div>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </section>

      {editorForm ? (
        <TravauxEditor
          initial={editorForm}
          buildings={data.buildings}
          lots={data.lots}
          artisans={data.artisans}
          onCancel={() => setEditorForm(null)}
          onSaved={() => {
            setEditorForm(null);
            void load();
          }}
        />
      ) : null}
      {documentsOf ? <TravauxDocumentsDialog work={documentsOf} onClose={() => setDocumentsOf(null)} /> : null}
      {detailId !== null ? (
        <TravauxDetailDialog
          workId={detailId}
          onClose={() => setDetailId(null)}
          onChanged={() => void load()}
          onDocuments={(work) => {
            setDetailId(null);
            setDocumentsOf(work);
          }}
          onEdit={(work) => {
            setDetailId(null);
            setEditorForm(formFromWork(work));
          }}
        />
      ) : null}
    </PageFrame>
  );
}
