import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import {
  createLot,
  deleteLot,
  getLotOccupancy,
  listImmeubles,
  listLots,
  updateLot,
  type Immeuble,
  type Lot,
  type LotForm,
  type LotOccupancy,
} from '../../api';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { DetailHeader, DetailNote, DetailRow, DetailSection } from '../../shell/detailLines';
import {
  AmountField,
  CardForm,
  Field,
  FieldGrid,
  TextAreaField,
  TextField,
  TypedNumberField,
} from '../../shell/fields';
import { formatAmount, formatDate, orDash } from '../../shell/format';
import {
  ChoosePrompt,
  ListCardHeader,
  RowDeleteButton,
  SearchField,
  selectableRowClass,
  stickyEndCell,
} from '../../shell/listCard';
import { useNotification } from '../../shell/notifications';
import type { LotsPageProps } from '../../shell/pageProps';
import { useRevealOnChange } from '../../shell/reveal';
import { useLatest } from '../../shell/useLatest';
import { useListDetail } from '../../shell/useListDetail';
import {
  LOT_STATUSES,
  filterLots,
  formFromLot,
  formatSurface,
  lotStatusBadge,
  lotStatusLabel,
  newLotForm,
  readRoomsInput,
} from './lotModel';
import { PageFrame } from '../../shell/PageFrame';

const texts = {
  created: { title: 'Lot créé', message: 'Votre nouveau lot a été enregistré' },
  updated: 'Lot mis à jour',
  deleted: 'Lot supprimé',
  confirmDelete: 'Supprimer ce lot ?',
};

/**
 * All the active owner's lots when another page asks for one of them, kept to that lot's building
 * when it is among them (the store filters by building the same way, in the same order).
 */
async function lotsAround(focusId: number): Promise<Lot[]> {
  const all = await listLots(null);
  const hit = all.find((l) => l.id === focusId);
  return hit ? all.filter((l) => l.immeuble_id === hit.immeuble_id) : all;
}

/** The lots of the active owner's buildings, with the selected lot's occupancy and its form. */
export function LotsPage({ focusLotId, onFocusLotHandled, onOpenLocataire }: LotsPageProps) {
  const notify = useNotification();
  const [buildings, setBuildings] = useState<Immeuble[]>([]);
  const [buildingsLoaded, setBuildingsLoaded] = useState(false);
  const [filter, setFilter] = useState<number | null>(null);
  const list = useListDetail<Lot>({
    fetchRows: (focusId) => (focusId === null ? listLots(filter) : lotsAround(focusId)),
    texts,
    focusId: focusLotId,
    onFocusHandled: onFocusLotHandled,
    // The lot is always looked for among all lots, whatever building the list shows.
    focusAlwaysLoads: true,
    onFocusLoaded: (rows, focusId) => setFilter(rows.find((l) => l.id === focusId)?.immeuble_id ?? null),
  });
  const { selected, mode, fail } = list;
  const [search, setSearch] = useState('');
  const [form, setForm] = useState<LotForm>(() => newLotForm());
  // Increased each time the form is started, so that its boxes show the new values.
  const [formKey, setFormKey] = useState(0);
  const [occupancy, setOccupancy] = useState<LotOccupancy | null>(null);
  const [occupancyLoading, setOccupancyLoading] = useState(false);

  const startForm = useCallback((next: LotForm) => {
    setForm(next);
    setFormKey((k) => k + 1);
  }, []);

  useEffect(() => {
    listImmeubles()
      .then(setBuildings)
      .catch(fail)
      .finally(() => setBuildingsLoaded(true));
  }, [fail]);

  const chooseFilter = (immeubleId: number | null) => {
    setFilter(immeubleId);
    void list.reload(() => listLots(immeubleId));
  };

  const selectedId = selected?.id ?? null;
  // Only the occupancy of the lot chosen last is shown.
  const occupancyLoads = useLatest();
  useEffect(() => {
    setOccupancy(null);
    if (selectedId === null) {
      occupancyLoads.drop();
      setOccupancyLoading(false);
      return;
    }
    setOccupancyLoading(true);
    void occupancyLoads
      .run(() => getLotOccupancy(selectedId))
      .then((answer) => {
        if (answer.kind === 'overtaken') return;
        if (answer.kind === 'value') setOccupancy(answer.value);
        else fail(answer.reason);
        setOccupancyLoading(false);
      });
  }, [selectedId, fail, occupancyLoads]);

  const shown = useMemo(() => filterLots(list.rows, search), [list.rows, search]);

  const startCreate = () => {
    if (buildings.length === 0) {
      notify.error('Validation', "Créez d'abord un immeuble");
      return;
    }
    list.startCreate();
    startForm(newLotForm(filter ?? buildings[0].id));
  };

  // The panel draws the plus sign before the label.
  const createAction = { label: 'Créer un lot', onClick: startCreate };

  const startEdit = () => {
    if (!selected) return;
    startForm(formFromLot(selected));
    list.startEdit();
  };

  const save = async () => {
    if (form.reference_code.trim() === '') {
      notify.error('Validation', 'La référence du lot est obligatoire');
      return;
    }
    if (form.immeuble_id === 0) {
      notify.error('Validation', 'Sélectionnez un immeuble');
      return;
    }
    if (mode === 'create') {
      // The new lot is not chosen: the list shows it, the detail stays empty.
      await list.create(async () => {
        await createLot(form);
        return null;
      });
    } else if (mode === 'edit' && selected) {
      await list.update(() => updateLot({ ...form, id: selected.id }));
    }
  };

  const remove = (lot: Lot) => void list.remove(lot, () => deleteLot(lot.id));

  const set = <K extends keyof LotForm>(key: K, value: LotForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const noBuilding = buildingsLoaded && buildings.length === 0;
  const arrears = occupancy?.current_arrears ?? 0;

  // In a narrow window the detail sits under the list: a chosen row or a started form comes into sight.
  const detailCard = useRevealOnChange<HTMLElement>(mode === 'empty' ? null : `${mode}:${selectedId ?? ''}`);

  return (
    <PageFrame layout="split">
      <section class="card p-0" data-testid="lot-list">
        <ListCardHeader title="Lots">
          <select
            class="input w-48"
            aria-label="Immeuble"
            name="filtre_immeuble"
            value={filter === null ? '' : String(filter)}
            onChange={(e) => {
              const value = e.currentTarget.value;
              chooseFilter(value === '' ? null : Number(value));
            }}
          >
            <option value="">Tous les immeubles</option>
            {buildings.length === 0 ? <option value="">Aucun immeuble</option> : null}
            {buildings.map((b) => (
              <option key={b.id} value={String(b.id)}>
                {b.nom}
              </option>
            ))}
          </select>
          <SearchField value={search} onChange={setSearch} />
          <button type="button" class="btn-primary whitespace-nowrap" onClick={startCreate}>
            + Nouveau lot
          </button>
        </ListCardHeader>
        <div class="overflow-x-auto">
          {/* Seven columns share 48 % of the window: narrow margins, slightly smaller type and plain-case headings keep
              the status badge ("En travaux") whole beside the row's button from 1600 px. */}
          <table class="w-full text-[13px]">
            <thead>
              <tr class="table-header tracking-normal normal-case">
                <th class="py-3 pr-1 pl-2">Immeuble</th>
                <th class="px-1 py-3">Référence</th>
                <th class="px-1 py-3">Type</th>
                <th class="px-1 py-3 text-right">Surface</th>
                <th class="px-1 py-3 text-right">Loyer cible</th>
                <th class="px-1 py-3">Statut</th>
                <th class={`${stickyEndCell} px-1 py-3 text-center`}>Actions</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((lot) => {
                const isSelected = lot.id === selected?.id;
                return (
                  <tr
                    key={lot.id}
                    data-lot-id={lot.id}
                    data-selected={isSelected ? 'true' : 'false'}
                    class={selectableRowClass(isSelected)}
                    onClick={() => list.select(lot)}
                  >
                    <td class="py-3 pr-1 pl-2 text-gray-600">{orDash(lot.immeuble_nom)}</td>
                    <td class="px-1 py-3 font-medium text-gray-900">{lot.reference_code}</td>
                    <td class="px-1 py-3 text-gray-600">{orDash(lot.type_lot)}</td>
                    <td class="px-1 py-3 text-right whitespace-nowrap tabular-nums">{formatSurface(lot.surface)}</td>
                    <td class="px-1 py-3 text-right whitespace-nowrap tabular-nums">
                      {formatAmount(lot.loyer_cible + lot.charges)}
                    </td>
                    <td class="px-1 py-3">
                      <span class={`badge whitespace-nowrap ${lotStatusBadge(lot.statut)}`}>
                        {lotStatusLabel(lot.statut)}
                      </span>
                    </td>
                    <td class={`${stickyEndCell} px-1 py-3 text-center`}>
                      <RowDeleteButton onDelete={() => remove(lot)} />
                    </td>
                  </tr>
                );
              })}
              {!list.loading && noBuilding ? (
                <tr>
                  <td colSpan={7}>
                    <EmptyState
                      title="Aucun immeuble"
                      description="Créez d'abord un immeuble pour ajouter des lots"
                      hint="Les immeubles sont le conteneur de tous vos lots"
                    />
                  </td>
                </tr>
              ) : null}
              {!list.loading && buildings.length > 0 && shown.length === 0 ? (
                <tr>
                  <td colSpan={7}>
                    <EmptyState {...emptyStatePresets.lots} action={createAction} />
                  </td>
                </tr>
              ) : null}
            </tbody>
          </table>
        </div>
      </section>

      <section ref={detailCard} class="card min-h-[420px]" data-testid="lot-detail" data-mode={mode}>
        {mode === 'empty' && list.rows.length > 0 ? (
          <ChoosePrompt
            sign="🏠"
            text="Sélectionnez un lot"
            newLabel="+ Nouveau lot"
            onNew={startCreate}
            testId="lot-empty"
          />
        ) : null}
        {mode === 'empty' && list.rows.length === 0 ? (
          <EmptyState {...emptyStatePresets.lots} action={createAction} />
        ) : null}

        {mode === 'view' && selected ? (
          <div>
            <DetailHeader
              class="mb-5"
              title={selected.reference_code}
              subtitle={orDash(selected.immeuble_nom)}
              onEdit={startEdit}
            >
              <span class={`badge ${lotStatusBadge(selected.statut)}`} data-testid="lot-status">
                {lotStatusLabel(selected.statut)}
              </span>
            </DetailHeader>

            <DetailSection title="Caractéristiques">
              <DetailRow label="Type">{orDash(selected.type_lot)}</DetailRow>
              <DetailRow label="Surface">{formatSurface(selected.surface)}</DetailRow>
              <DetailRow label="Pièces">{String(selected.pieces)}</DetailRow>
              <DetailRow label="DPE">{orDash(selected.dpe)}</DetailRow>
              <DetailRow label="Statut">{lotStatusLabel(selected.statut)}</DetailRow>
            </DetailSection>

            <DetailSection title="Financier">
              <DetailRow label="Loyer cible">{formatAmount(selected.loyer_cible)}</DetailRow>
              <DetailRow label="Charges">{formatAmount(selected.charges)}</DetailRow>
              <DetailRow label="Total">
                <span class="font-semibold text-blue-600">{formatAmount(selected.loyer_cible + selected.charges)}</span>
              </DetailRow>
            </DetailSection>

            <DetailSection title="Occupation">
              <DetailRow label="Locataire actuel">
                {occupancy?.tenant_id != null ? (
                  <button
                    type="button"
                    class="font-medium text-blue-600 hover:underline"
                    onClick={() => onOpenLocataire(occupancy.tenant_id!)}
                  >
                    {occupancy.tenant_name ?? 'Aucun'}
                  </button>
                ) : (
                  (occupancy?.tenant_name ?? 'Aucun')
                )}
              </DetailRow>
              <DetailRow label="Date d'entrée">{formatDate(occupancy?.entry_date)}</DetailRow>
              <DetailRow label="Dernière location">{formatDate(occupancy?.last_rental_date)}</DetailRow>
            </DetailSection>

            <DetailSection title="Gestion locative">
              <DetailRow label="Dépôt de garantie">{formatAmount(occupancy?.security_deposit ?? 0)}</DetailRow>
              <DetailRow label="Dernier paiement">{formatDate(occupancy?.last_payment_date)}</DetailRow>
              <DetailRow label="Encours actuel">
                <span class={arrears > 0 ? 'font-semibold text-blue-600' : ''}>{formatAmount(arrears)}</span>
              </DetailRow>
            </DetailSection>

            {occupancyLoading ? <p class="mb-4 text-xs text-gray-400">Chargement de l'occupation...</p> : null}

            <DetailNote title="Commentaire" text={selected.commentaire || 'Aucun commentaire'} />
          </div>
        ) : null}

        {mode === 'create' || mode === 'edit' ? (
          <CardForm
            title={mode === 'create' ? 'Nouveau lot' : `Modifier — ${selected?.reference_code ?? ''}`}
            onSave={() => void save()}
            onCancel={list.cancel}
          >
            <div key={formKey} class="space-y-3">
              <Field label="Immeuble *">
                <select
                  class="input"
                  name="immeuble_id"
                  value={form.immeuble_id === 0 ? '' : String(form.immeuble_id)}
                  onChange={(e) => {
                    const value = e.currentTarget.value;
                    set('immeuble_id', value === '' ? 0 : Number(value));
                  }}
                >
                  <option value="">Choisir un immeuble</option>
                  {buildings.map((b) => (
                    <option key={b.id} value={String(b.id)}>
                      {b.nom}
                    </option>
                  ))}
                </select>
              </Field>
              <FieldGrid>
                <TextField
                  label="Référence *"
                  name="reference_code"
                  value={form.reference_code}
                  onChange={(v) => set('reference_code', v)}
                />
                <TextField label="Type" name="type_lot" value={form.type_lot} onChange={(v) => set('type_lot', v)} />
              </FieldGrid>
              <div class="grid grid-cols-1 gap-3 md:grid-cols-3">
                <AmountField
                  label="Surface (m²)"
                  name="surface"
                  value={form.surface}
                  onChange={(v) => set('surface', v)}
                />
                <TypedNumberField
                  label="Pièces"
                  name="pieces"
                  step="1"
                  min={0}
                  value={form.pieces}
                  read={readRoomsInput}
                  onChange={(v) => set('pieces', v)}
                />
                <TextField label="DPE" name="dpe" value={form.dpe} onChange={(v) => set('dpe', v)} />
              </div>
              <div class="grid grid-cols-1 gap-3 md:grid-cols-3">
                <AmountField
                  label="Loyer cible (€)"
                  name="loyer_cible"
                  value={form.loyer_cible}
                  onChange={(v) => set('loyer_cible', v)}
                />
                <AmountField
                  label="Charges (€)"
                  name="charges"
                  value={form.charges}
                  onChange={(v) => set('charges', v)}
                />
                <Field label="Statut">
                  <select
                    class="input"
                    name="statut"
                    value={form.statut}
                    onChange={(e) => set('statut', e.currentTarget.value)}
                  >
                    {LOT_STATUSES.map((s) => (
                      <option key={s.value} value={s.value}>
                        {s.label}
                      </option>
                    ))}
                  </select>
                </Field>
              </div>
              <TextAreaField
                label="Commentaire"
                name="commentaire"
                rows={4}
                value={form.commentaire}
                onChange={(v) => set('commentaire', v)}
              />
            </div>
          </CardForm>
        ) : null}
      </section>
    </PageFrame>
  );
}
