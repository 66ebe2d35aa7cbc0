import type { ComponentChildren } from 'preact';
import { useMemo, useRef, useState } from 'preact/hooks';
import { deleteArtisan, listArtisans, saveArtisan, type Artisan, type ArtisanForm } from '../../api';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { TabBar } from '../../shell/TabBar';
import { PageFrame } from '../../shell/PageFrame';
import type { ContractorsPageProps } from '../../shell/pageProps';
import { useEntryState, useListDetail } from '../../shell/useListDetail';
import { ArtisanDetailSection } from './ArtisanDetailSection';
import { ArtisanEditor } from './ArtisanEditor';
import {
  artisanCountLabel,
  emptyArtisanForm,
  hasRating,
  ratingText,
  searchArtisans,
  splitSpecialities,
  stars,
} from './artisanModel';

type Tab = 'infos' | 'documents' | 'interventions';
const TABS = [
  { id: 'infos', label: 'Informations' },
  { id: 'documents', label: 'Documents' },
  { id: 'interventions', label: 'Interventions' },
] as const;

function SpecialityChips({ text }: { text: string }) {
  const pieces = splitSpecialities(text);
  if (pieces.length === 0) return null;
  return (
    <div class="mt-1 flex flex-wrap gap-1">
      {pieces.map((p) => (
        <span key={p} class="badge bg-blue-50 text-blue-700">
          {p}
        </span>
      ))}
    </div>
  );
}

function Stars({ rating }: { rating: number | null }) {
  return hasRating(rating) ? (
    <span class="text-sm text-amber-500" title={ratingText(rating)} data-stars>
      {stars(rating)}
    </span>
  ) : null;
}

function ArtisanCard(props: {
  artisan: Artisan;
  selected: boolean;
  onSelect: () => void;
  onEdit: () => void;
  onDelete: () => void;
}) {
  const a = props.artisan;
  return (
    <div
      class={`flex items-start gap-2 rounded-lg border p-3 ${props.selected ? 'border-blue-500 bg-blue-50' : 'border-gray-100 bg-white hover:bg-gray-50'}`}
      data-artisan-id={a.id}
      data-selected={props.selected ? 'true' : 'false'}
    >
      <button type="button" class="min-w-0 flex-1 text-left" onClick={props.onSelect}>
        <div class="truncate font-semibold text-gray-900" title={a.nom}>
          {a.nom}
        </div>
        <Stars rating={a.rating} />
        <SpecialityChips text={a.specialite} />
        {a.telephone ? <div class="mt-1 text-xs text-gray-600">📞 {a.telephone}</div> : null}
        {a.email ? <div class="text-xs text-gray-600">✉️ {a.email}</div> : null}
        {a.siret ? <div class="text-xs text-gray-500">SIRET : {a.siret}</div> : null}
      </button>
      <div class="flex shrink-0 gap-1">
        <button
          type="button"
          class="rounded px-1 hover:bg-gray-200"
          title="Modifier"
          aria-label="Modifier"
          onClick={props.onEdit}
        >
          ✏️
        </button>
        <button
          type="button"
          class="rounded px-1 hover:bg-gray-200"
          title="Supprimer"
          aria-label="Supprimer"
          onClick={props.onDelete}
        >
          🗑️
        </button>
      </div>
    </div>
  );
}

function InfoRow({ label, children }: { label: string; children: ComponentChildren }) {
  return (
    <div class="flex justify-between gap-4 border-t border-gray-100 py-2 text-sm" data-row={label}>
      <span class="text-gray-500">{label}</span>
      <span class="text-right font-medium break-all text-gray-900">{children}</span>
    </div>
  );
}

function ArtisanInfoPanel({ artisan: a }: { artisan: Artisan }) {
  return (
    <div data-testid="artisan-info">
      <div class="mb-3 flex items-center gap-3">
        <div class="flex h-12 w-12 items-center justify-center rounded-full bg-blue-100 text-lg font-bold text-blue-700">
          {a.nom.trim().charAt(0).toUpperCase()}
        </div>
        <div class="min-w-0">
          <h3 class="truncate text-xl font-semibold text-gray-900">{a.nom}</h3>
          <Stars rating={a.rating} />
          <SpecialityChips text={a.specialite} />
        </div>
      </div>
      {a.telephone ? <InfoRow label="Téléphone">{a.telephone}</InfoRow> : null}
      {a.email ? <InfoRow label="Email">{a.email}</InfoRow> : null}
      {a.siret ? <InfoRow label="SIRET">{a.siret}</InfoRow> : null}
      {a.assurance ? <InfoRow label="Assurance">{a.assurance}</InfoRow> : null}
      {a.rib ? <InfoRow label="RIB">{a.rib}</InfoRow> : null}
      <InfoRow label="Évaluation">{ratingText(a.rating)}</InfoRow>
      {a.rating_comment ? <InfoRow label="Commentaire">{a.rating_comment}</InfoRow> : null}
      {a.notes ? (
        <div class="border-t border-gray-100 pt-2 text-sm">
          <div class="text-gray-500">Notes</div>
          <p class="whitespace-pre-wrap text-gray-800">{a.notes}</p>
        </div>
      ) : null}
    </div>
  );
}

const texts = {
  created: 'Artisan créé',
  updated: 'Artisan mis à jour',
  deleted: 'Artisan supprimé',
};

/** The contractors' register: the list at the left, the form or the chosen contractor's detail at the right. */
export function ArtisansPage({ focusArtisanId = null, onFocusArtisanHandled }: ContractorsPageProps) {
  // The question names the contractor being deleted, read when the machine asks it.
  const deleting = useRef('');
  const list = useListDetail<Artisan>({
    fetchRows: listArtisans,
    texts: useMemo(
      () => ({
        ...texts,
        get confirmDelete() {
          return `Supprimer l'artisan "${deleting.current}" ? Cette action est irréversible.`;
        },
      }),
      [],
    ),
    focusId: focusArtisanId,
    onFocusHandled: onFocusArtisanHandled,
  });
  const { rows: artisans, selected, mode } = list;
  const [form, setForm] = useState<ArtisanForm>(emptyArtisanForm);
  const [search, setSearch] = useState('');
  // Each chosen contractor opens on Informations.
  const [tab, setTab] = useEntryState<Tab>('infos', list.entry);

  const startCreate = () => {
    setForm(emptyArtisanForm());
    list.startCreate();
  };
  const startEdit = (a: Artisan) => {
    if (selected?.id !== a.id) list.select(a);
    setForm({ ...a });
    list.startEdit();
  };
  const save = (edited: ArtisanForm) =>
    edited.id != null
      ? list.update(() => saveArtisan(edited))
      : // A new contractor leaves the detail at rest, as before its creation.
        list.create(async () => {
          await saveArtisan(edited);
          return null;
        });
  const remove = (a: Artisan) => {
    deleting.current = a.nom;
    void list.remove(a, () => deleteArtisan(a.id));
  };

  const shown = useMemo(() => searchArtisans(artisans, search), [artisans, search]);
  const editing = mode === 'create' || mode === 'edit';

  return (
    <PageFrame layout="list-detail" data-testid="artisans-page">
      <section class="card flex min-w-0 flex-col p-0" data-testid="artisan-list">
        <div class="space-y-3 border-b border-gray-100 p-4">
          <div class="flex items-center justify-between">
            <h2 class="font-semibold text-gray-800" data-testid="artisan-count">
              {artisanCountLabel(artisans.length)}
            </h2>
            <button type="button" class="btn-primary btn-sm" onClick={startCreate}>
              + Ajouter
            </button>
          </div>
          <input
            class="input"
            type="search"
            placeholder="Rechercher…"
            value={search}
            onInput={(e) => setSearch(e.currentTarget.value)}
          />
        </div>
        {/* The cards scroll within the column, so that the detail beside (or under) it stays in view. */}
        <div class="max-h-[24rem] space-y-2 overflow-y-auto p-3 xl:max-h-[calc(100vh-12rem)]">
          {list.loading && artisans.length === 0 ? (
            <p class="text-sm text-gray-500">Chargement…</p>
          ) : shown.length === 0 ? (
            <EmptyState
              {...emptyStatePresets.artisans}
              description={
                search !== ''
                  ? 'Aucun artisan ne correspond à votre recherche.'
                  : emptyStatePresets.artisans.description
              }
              action={search === '' ? { label: '+ Ajouter un artisan', onClick: startCreate } : undefined}
            />
          ) : (
            shown.map((a) => (
              <ArtisanCard
                key={a.id}
                artisan={a}
                selected={selected?.id === a.id}
                onSelect={() => list.select(a)}
                onEdit={() => startEdit(a)}
                onDelete={() => remove(a)}
              />
            ))
          )}
        </div>
      </section>

      <section class="card min-w-0" data-testid="artisan-detail" data-mode={mode}>
        {editing ? (
          <ArtisanEditor initial={form} onSave={save} onCancel={list.cancel} />
        ) : selected ? (
          <div>
            <TabBar tabs={TABS} current={tab} onSelect={setTab} class="mb-5 flex gap-4" tabClass="px-1 pb-2" />
            {tab === 'infos' ? (
              <>
                <ArtisanInfoPanel artisan={selected} />
                <ArtisanDetailSection key={`stats-${selected.id}`} contractorId={selected.id} activeTab="stats" />
              </>
            ) : (
              <ArtisanDetailSection key={`lists-${selected.id}`} contractorId={selected.id} activeTab={tab} />
            )}
            <div class="mt-5">
              <button type="button" class="btn-secondary" onClick={() => startEdit(selected)}>
                ✏️ Modifier
              </button>
            </div>
          </div>
        ) : (
          <div
            class="flex min-h-[380px] flex-col items-center justify-center gap-2 text-center text-gray-500"
            data-testid="artisan-resting"
          >
            <div class="text-5xl" aria-hidden>
              🔧
            </div>
            <p class="text-base font-medium text-gray-700">Gestion des artisans</p>
            <p class="text-sm">Sélectionnez un artisan ou créez-en un nouveau.</p>
          </div>
        )}
      </section>
    </PageFrame>
  );
}
