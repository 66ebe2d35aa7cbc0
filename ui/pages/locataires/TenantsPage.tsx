import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import {
  createLocataire,
  deleteLocataire,
  getBail,
  getPaymentHistory,
  listLocataires,
  listLots,
  updateLocataire,
  type Locataire,
  type LocataireForm,
  type Lot,
} from '../../api';
import { monthKey } from '../../shell/format';
import { ChoosePrompt } from '../../shell/listCard';
import { useNotification } from '../../shell/notifications';
import type { TenantsPageProps } from '../../shell/pageProps';
import { useRevealOnChange } from '../../shell/reveal';
import { useLatest } from '../../shell/useLatest';
import { useEntryState, useListDetail } from '../../shell/useListDetail';
import { TenantForm } from './TenantForm';
import { TenantList } from './TenantList';
import { TenantView } from './TenantView';
import {
  changesRent,
  emptyForm,
  formOf,
  freeLots,
  logementTouchedFor,
  lotLabel,
  visibleTenants,
  type BuildingFilter,
  type TenantDetail,
  type TenantTabId,
} from './tenantModel';
import { PageFrame } from '../../shell/PageFrame';

const noDetail: TenantDetail = { bail: null, history: null };

const texts = {
  created: 'Locataire créé',
  updated: 'Locataire mis à jour',
  deleted: 'Locataire supprimé',
  confirmDelete: 'Supprimer ce locataire ?',
};

/** The active owner's tenants: the list at the left, the chosen tenant or the form at the right. */
export function TenantsPage({ focusLocataireId, onFocusLocataireHandled, onOpenLot }: TenantsPageProps) {
  const notify = useNotification();
  const list = useListDetail<Locataire>({
    fetchRows: listLocataires,
    texts,
    failure: 'bare',
    focusId: focusLocataireId,
    onFocusHandled: onFocusLocataireHandled,
  });
  const { selected, mode, fail } = list;
  const tenants = list.rows;
  const [lots, setLots] = useState<Lot[]>([]);
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<BuildingFilter>('all');
  const [form, setForm] = useState<LocataireForm>(emptyForm);
  const [logementTouched, setLogementTouched] = useState(false);
  // The month a change of rent or charges applies from: the current one until chosen.
  const [appliesFromMonth, setAppliesFromMonth] = useState(() => monthKey(new Date()));
  // Each chosen tenant opens on its "infos" tab.
  const [tab, setTab] = useEntryState<TenantTabId>('infos', list.entry);
  // The lease and months, with the tenant they are of; null before the first answer.
  const [loaded, setLoaded] = useState<{ tenantId: number; detail: TenantDetail } | null>(null);
  const [detailLoading, setDetailLoading] = useState(false);
  // Only the answer to the latest detail request is kept.
  const detailLoads = useLatest();

  useEffect(() => {
    listLots(null).then(setLots, fail);
  }, [fail]);

  /** Asks the tenant's lease and months together; `quiet` keeps the loading line hidden. */
  const loadDetail = useCallback(
    async (tenantId: number, quiet: boolean) => {
      if (!quiet) setDetailLoading(true);
      const answer = await detailLoads.run(() => Promise.all([getBail(tenantId), getPaymentHistory(tenantId, null)]));
      if (answer.kind === 'overtaken') return;
      if (answer.kind === 'value') {
        const [bail, history] = answer.value;
        setLoaded({ tenantId, detail: { bail, history } });
      } else {
        fail(answer.reason);
        // A failed first load leaves the tenant with nothing rather than loading for ever.
        setLoaded((current) => (current?.tenantId === tenantId ? current : { tenantId, detail: noDetail }));
      }
      setDetailLoading(false);
    },
    [fail, detailLoads],
  );

  // The lease and months of the selected tenant, asked whenever the selection changes.
  const selectedId = selected?.id ?? null;
  useEffect(() => {
    if (selectedId !== null) {
      void loadDetail(selectedId, false);
      return;
    }
    detailLoads.drop();
    setLoaded(null);
    setDetailLoading(false);
  }, [selectedId, loadDetail, detailLoads]);

  // What a tab saved shows at once in the header and the other tabs.
  const refreshDetail = useCallback(
    () => (selectedId === null ? Promise.resolve() : loadDetail(selectedId, true)),
    [selectedId, loadDetail],
  );

  // Until its own answer comes, a newly selected tenant shows no other tenant's lease or months.
  const detailReady = selectedId !== null && loaded?.tenantId === selectedId;
  const detail = detailReady ? loaded.detail : noDetail;

  const shown = useMemo(() => visibleTenants(tenants, lots, search, filter), [tenants, lots, search, filter]);
  const lotChoices = useMemo(
    () => freeLots(lots, tenants, mode === 'edit' ? selectedId : null, form.lot_id),
    [lots, tenants, mode, selectedId, form.lot_id],
  );

  const startCreate = () => {
    list.startCreate();
    setForm(emptyForm());
    setLogementTouched(false);
  };

  const startEdit = () => {
    if (!selected) return;
    setForm(formOf(selected));
    setLogementTouched(logementTouchedFor(selected, lots));
    setAppliesFromMonth(monthKey(new Date()));
    list.startEdit();
    setTab('infos');
  };

  const chooseLot = (lot: Lot | null) =>
    setForm((f) => ({
      ...f,
      lot_id: lot?.id ?? null,
      logement: logementTouched ? f.logement : lot ? lotLabel(lot) : '',
    }));

  const save = async (event: Event) => {
    event.preventDefault();
    if (form.nom.trim() === '') {
      notify.error('Le nom du locataire est obligatoire');
      return;
    }
    if (mode === 'create') {
      const { id: _ignored, ...fields } = form;
      await list.create(() => createLocataire(fields));
    } else if (mode === 'edit' && selected) {
      const rentChanged = changesRent(selected, form);
      const depuisMois = rentChanged && appliesFromMonth !== '' ? appliesFromMonth : null;
      const updated = await list.update(() => updateLocataire({ ...form, id: selected.id }, depuisMois));
      // A new rent may have moved stored months: the balance and months shown follow.
      if (updated && rentChanged) void loadDetail(selected.id, true);
    }
  };

  const remove = (tenant: Locataire) => void list.remove(tenant, () => deleteLocataire(tenant.id));

  // In a narrow window the detail sits under the list: a chosen row or a started form comes into sight.
  const detailCard = useRevealOnChange<HTMLElement>(mode === 'empty' ? null : `${mode}:${selectedId ?? ''}`);

  return (
    <PageFrame layout="split">
      <TenantList
        shown={shown}
        lots={lots}
        loading={list.loading}
        selectedId={selectedId}
        search={search}
        filter={filter}
        onSearch={setSearch}
        onFilter={setFilter}
        onSelect={list.select}
        onDelete={remove}
        onNew={startCreate}
      />
      <section ref={detailCard} class="card min-w-0">
        {mode === 'create' || (mode === 'edit' && selected) ? (
          <TenantForm
            title={mode === 'create' ? 'Nouveau locataire' : `Modifier — ${selected?.nom ?? ''}`}
            form={form}
            lotChoices={lotChoices}
            onChange={setForm}
            onLogementTyped={() => setLogementTouched(true)}
            onLotChosen={chooseLot}
            appliesFrom={
              mode === 'edit' && selected && changesRent(selected, form)
                ? { month: appliesFromMonth, onChange: setAppliesFromMonth }
                : null
            }
            onSubmit={(event) => void save(event)}
            onCancel={list.cancel}
          />
        ) : mode === 'view' && selected ? (
          <TenantView
            tenant={selected}
            lots={lots}
            detail={detail}
            detailLoading={detailLoading || !detailReady}
            onDetailChanged={refreshDetail}
            tab={tab}
            onTab={setTab}
            onEdit={startEdit}
            onOpenLot={onOpenLot}
          />
        ) : (
          <ChoosePrompt
            sign="👤"
            text="Sélectionnez un locataire"
            newLabel="+ Nouveau locataire"
            onNew={startCreate}
            testId="tenant-empty"
          />
        )}
      </section>
    </PageFrame>
  );
}
