import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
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
import { AmountField, CardForm, Field, FieldGrid, TextAreaField, TextField, TypedNumberField } from '../../shell/fields';
import { formatAmount, formatDate, orDash } from '../../shell/format';
import { ChoosePrompt, ListCardHeader, RowDeleteButton, SearchField, selectableRowClass, stickyEndCell } from '../../shell/listCard';
import { errorText, useNotification } from '../../shell/notifications';
import type { LotsPageProps } from '../../shell/pageProps';
import { useRevealOnChange } from '../../shell/reveal';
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

type Mode = 'empty' | 'view' | 'create' | 'edit';

/** The lots of the active owner's buildings, with the selected lot's occupancy and its form. */
export function LotsPage({ focusLotId, onFocusLotHandled, onOpenLocataire }: LotsPageProps) {
  const notify = useNotification();
  const [buildings, setBuildings] = useState<Immeuble[]>([]);
  const [buildingsLoaded, setBuildingsLoaded] = useState(false);
  const [filter, setFilter] = useState<number | null>(null);
  const [lots, setLots] = useState<Lot[]>([]);
  const [listLoading, setListLoading] = useState(true);
  const [search, setSearch] = useState('');
  const [selected, setSelected] = useState<Lot | null>(null);
  const [creating, setCreating] = useState(false);
  const [editing, setEditing] = useState(false);
  const [form, setForm] = useState<LotForm>(() => newLotForm());
  // Increased each time the form is started, so that its boxes show the new values.
  const [formKey, setFormKey] = useState(0);
  const [occupancy, setOccupancy] = useState<LotOccupancy | null>(null);
  const [occupancyLoading, setOccupancyLoading] = useState(false);
  // Only the latest list request may fill the list.
  const lotsRequest = useRef(0);

  const startForm = useCallback((next: LotForm) => {
    setForm(next);
    setFormKey((k) => k + 1);
  }, []);

  const selectLot = useCallback(
    (lot: Lot) => {
      setSelected(lot);
      setCreating(false);
      setEditing(false);
      startForm(formFromLot(lot));
    },
    [startForm],
  );

  useEffect(() => {
    listImmeubles()
      .then(setBuildings)
      .catch((e) => notify.error('Erreur', errorText(e)))
      .finally(() => setBuildingsLoaded(true));
  }, [notify]);

  /**
   * Fills the list with a building's lots (all when null). With `focusId`, all lots are asked for
   * instead, and the list then shows that lot's building with the lot selected.
   */
  const loadLots = useCallback(
    async (immeubleId: number | null, focusId: number | null = null) => {
      const ticket = ++lotsRequest.current;
      setListLoading(true);
      try {
        const list = await listLots(focusId === null ? immeubleId : null);
        if (ticket !== lotsRequest.current) return;
        const hit = focusId === null ? undefined : list.find((l) => l.id === focusId);
        if (focusId !== null) setFilter(hit ? hit.immeuble_id : null);
        // The store filters by building the same way, in the same order.
        setLots(hit ? list.filter((l) => l.immeuble_id === hit.immeuble_id) : list);
        if (hit) selectLot(hit);
        else setSelected((current) => (current ? (list.find((l) => l.id === current.id) ?? current) : current));
      } catch (e) {
        if (ticket === lotsRequest.current) notify.error('Erreur', errorText(e));
      } finally {
        if (ticket === lotsRequest.current) setListLoading(false);
      }
    },
    [selectLot, notify],
  );

  const chooseFilter = (immeubleId: number | null) => {
    setFilter(immeubleId);
    void loadLots(immeubleId);
  };

  const selectedId = selected?.id ?? null;
  useEffect(() => {
    setOccupancy(null);
    if (selectedId === null) {
      setOccupancyLoading(false);
      return;
    }
    let current = true;
    setOccupancyLoading(true);
    getLotOccupancy(selectedId)
      .then((o) => {
        if (current) setOccupancy(o);
      })
      .catch((e) => {
        if (current) notify.error('Erreur', errorText(e));
      })
      .finally(() => {
        if (current) setOccupancyLoading(false);
      });
    return () => {
      current = false;
    };
  }, [selectedId, notify]);

  // One list request: the first list, or all lots when another page asks for one of them.
  const listedOnce = useRef(false);
  useEffect(() => {
    const first = !listedOnce.current;
    listedOnce.current = true;
    if (focusLotId != null) void loadLots(null, focusLotId).finally(onFocusLotHandled);
    else if (first) void loadLots(null);
  }, [focusLotId, loadLots, onFocusLotHandled]);

  const shown = useMemo(() => filterLots(lots, search), [lots, search]);
  const mode: Mode = creating ? 'create' : editing && selected ? 'edit' : selected ? 'view' : 'empty';

  const startCreate = () => {
    if (buildings.length === 0) {
      notify.error('Validation', "Créez d'abord un immeuble");
      return;
    }
    setSelected(null);
    setEditing(false);
    setCreating(true);
    startForm(newLotForm(filter ?? buildings[0].id));
  };

  // The panel draws the plus sign before the label.
  const createAction = { label: 'Créer un lot', onClick: startCreate };

  const startEdit = () => {
    if (!selected) return;
    startForm(formFromLot(selected));
    setEditing(true);
  };

  const cancel = () => {
    if (creating) setCreating(false);
    else setEditing(false);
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
    try {
      if (mode === 'create') {
        await createLot(form);
        notify.success('Lot créé', 'Votre nouveau lot a été enregistré');
        setCreating(false);
      } else if (mode === 'edit' && selected) {
        await updateLot({ ...form, id: selected.id });
        notify.success('Lot mis à jour');
        setEditing(false);
      } else {
        return;
      }
    } catch (e) {
      notify.error('Erreur', errorText(e));
      return;
    }
    await loadLots(filter);
  };

  const remove = async (lot: Lot) => {
    if (!window.confirm('Supprimer ce lot ?')) return;
    try {
      await deleteLot(lot.id);
    } catch (e) {
      notify.error('Erreur', errorText(e));
      return;
    }
    notify.success('Lot supprimé');
    if (selected?.id === lot.id) {
      setSelected(null);
      setEditing(false);
      setCreating(false);
    }
    await loadLots(filter);
  };

  const set = <K extends keyof LotForm>(key: K, value: LotForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const noBuilding = buildingsLoaded && buildings.length === 0;
  const arrears = occupancy?.current_arrears ?? 0;

  // In a narrow window the detail sits under the list: a chosen row or a started form comes into sight.
  const detailCard = useRevealOnChange<HTMLElement>(mode === 'empty' ? null : `${mode}:${selectedId ?? ''}`);

  return (
    <div class="tenants-layout p-6">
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
          {/* Seven columns share 48 % of the window: the cells keep narrow margins. */}
          <table class="w-full text-sm">
            <thead>
              <tr class="table-header">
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
                    onClick={() => selectLot(lot)}
                  >
                    <td class="py-3 pr-1 pl-2 text-gray-600">{orDash(lot.immeuble_nom)}</td>
                    <td class="px-1 py-3 font-medium text-gray-900">{lot.reference_code}</td>
                    <td class="px-1 py-3 text-gray-600">{orDash(lot.type_lot)}</td>
                    <td class="px-1 py-3 text-right whitespace-nowrap tabular-nums">{formatSurface(lot.surface)}</td>
                    <td class="px-1 py-3 text-right whitespace-nowrap tabular-nums">{formatAmount(lot.loyer_cible + lot.charges)}</td>
                    <td class="px-1 py-3">
                      <span class={`badge whitespace-nowrap ${lotStatusBadge(lot.statut)}`}>{lotStatusLabel(lot.statut)}</span>
                    </td>
                    <td class={`${stickyEndCell} px-1 py-3 text-center`}>
                      <RowDeleteButton onDelete={() => void remove(lot)} />
                    </td>
                  </tr>
                );
              })}
              {!listLoading && noBuilding ? (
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
              {!listLoading && buildings.length > 0 && shown.length === 0 ? (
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
        {mode === 'empty' && lots.length > 0 ? (
          <ChoosePrompt sign="🏠" text="Sélectionnez un lot" newLabel="+ Nouveau lot" onNew={startCreate} testId="lot-empty" />
        ) : null}
        {mode === 'empty' && lots.length === 0 ? <EmptyState {...emptyStatePresets.lots} action={createAction} /> : null}

        {mode === 'view' && selected ? (
          <div>
            <DetailHeader class="mb-5" title={selected.reference_code} subtitle={orDash(selected.immeuble_nom)} onEdit={startEdit}>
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
          <CardForm title={mode === 'create' ? 'Nouveau lot' : `Modifier — ${selected?.reference_code ?? ''}`} onSave={() => void save()} onCancel={cancel}>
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
                <TextField label="Référence *" name="reference_code" value={form.reference_code} onChange={(v) => set('reference_code', v)} />
                <TextField label="Type" name="type_lot" value={form.type_lot} onChange={(v) => set('type_lot', v)} />
              </FieldGrid>
              <div class="grid grid-cols-1 gap-3 md:grid-cols-3">
                <AmountField label="Surface (m²)" name="surface" value={form.surface} onChange={(v) => set('surface', v)} />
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
                <AmountField label="Loyer cible (€)" name="loyer_cible" value={form.loyer_cible} onChange={(v) => set('loyer_cible', v)} />
                <AmountField label="Charges (€)" name="charges" value={form.charges} onChange={(v) => set('charges', v)} />
                <Field label="Statut">
                  <select class="input" name="statut" value={form.statut} onChange={(e) => set('statut', e.currentTarget.value)}>
                    {LOT_STATUSES.map((s) => (
                      <option key={s.value} value={s.value}>
                        {s.label}
                      </option>
                    ))}
                  </select>
                </Field>
              </div>
              <TextAreaField label="Commentaire" name="commentaire" rows={4} value={form.commentaire} onChange={(v) => set('commentaire', v)} />
            </div>
          </CardForm>
        ) : null}
      </section>
    </div>
  );
}
