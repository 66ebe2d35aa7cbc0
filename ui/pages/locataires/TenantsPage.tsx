import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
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
import { ChoosePrompt } from '../../shell/listCard';
import { errorText, useNotification } from '../../shell/notifications';
import type { TenantsPageProps } from '../../shell/pageProps';
import { useRevealOnChange } from '../../shell/reveal';
import { TenantForm } from './TenantForm';
import { TenantList } from './TenantList';
import { TenantView } from './TenantView';
import {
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

type Mode = 'empty' | 'view' | 'edit' | 'create';

const noDetail: TenantDetail = { bail: null, history: null };

/** The active owner's tenants: the list at the left, the chosen tenant or the form at the right. */
export function TenantsPage({ focusLocataireId, onFocusLocataireHandled, onOpenLot }: TenantsPageProps) {
  const notify = useNotification();
  const [tenants, setTenants] = useState<Locataire[]>([]);
  const [lots, setLots] = useState<Lot[]>([]);
  const [search, setSearch] = useState('');
  const [filter, setFilter] = useState<BuildingFilter>('all');
  const [listLoading, setListLoading] = useState(false);
  const [listReady, setListReady] = useState(false);
  const [selected, setSelected] = useState<Locataire | null>(null);
  const [mode, setMode] = useState<Mode>('empty');
  const [form, setForm] = useState<LocataireForm>(emptyForm);
  const [logementTouched, setLogementTouched] = useState(false);
  const [tab, setTab] = useState<TenantTabId>('infos');
  // The lease and months, with the tenant they are of; null before the first answer.
  const [loaded, setLoaded] = useState<{ tenantId: number; detail: TenantDetail } | null>(null);
  const [detailLoading, setDetailLoading] = useState(false);
  // Only the answer to the latest detail request is kept.
  const detailRequest = useRef(0);

  const select = useCallback((tenant: Locataire) => {
    setSelected(tenant);
    setMode('view');
    setForm(formOf(tenant));
    setLogementTouched(true);
    setTab('infos');
  }, []);

  /** Replaces the list, and the selection by its fresh row; null when the command failed. */
  const loadTenants = useCallback(async (): Promise<Locataire[] | null> => {
    setListLoading(true);
    try {
      const list = await listLocataires();
      setTenants(list);
      setSelected((current) => (current ? (list.find((t) => t.id === current.id) ?? current) : current));
      return list;
    } catch (e) {
      notify.error(errorText(e));
      return null;
    } finally {
      setListLoading(false);
    }
  }, [notify]);

  useEffect(() => {
    void loadTenants().then(() => setListReady(true));
    listLots(null).then(setLots, (e: unknown) => notify.error(errorText(e)));
  }, [loadTenants, notify]);

  // A tenant asked for by another page: from the list, else from a fresh one.
  const focusReloading = useRef(false);
  useEffect(() => {
    if (!focusLocataireId || !listReady || focusReloading.current) return;
    const known = tenants.find((t) => t.id === focusLocataireId);
    if (known) {
      select(known);
      onFocusLocataireHandled();
      return;
    }
    focusReloading.current = true;
    void (async () => {
      try {
        const list = await listLocataires();
        setTenants(list);
        const found = list.find((t) => t.id === focusLocataireId);
        if (found) select(found);
      } catch (e) {
        notify.error(errorText(e));
      } finally {
        focusReloading.current = false;
        onFocusLocataireHandled();
      }
    })();
  }, [focusLocataireId, tenants, listReady, select, onFocusLocataireHandled, notify]);

  /** Asks the tenant's lease and months together; `quiet` keeps the loading line hidden. */
  const loadDetail = useCallback(
    async (tenantId: number, quiet: boolean) => {
      const request = ++detailRequest.current;
      const latest = () => request === detailRequest.current;
      if (!quiet) setDetailLoading(true);
      try {
        const [bail, history] = await Promise.all([getBail(tenantId), getPaymentHistory(tenantId, null)]);
        if (latest()) setLoaded({ tenantId, detail: { bail, history } });
      } catch (e) {
        if (!latest()) return;
        notify.error(errorText(e));
        // A failed first load leaves the tenant with nothing rather than loading for ever.
        setLoaded((current) => (current?.tenantId === tenantId ? current : { tenantId, detail: noDetail }));
      } finally {
        if (latest()) setDetailLoading(false);
      }
    },
    [notify],
  );

  // The lease and months of the selected tenant, asked whenever the selection changes.
  const selectedId = selected?.id ?? null;
  useEffect(() => {
    if (selectedId !== null) {
      void loadDetail(selectedId, false);
      return;
    }
    detailRequest.current += 1;
    setLoaded(null);
    setDetailLoading(false);
  }, [selectedId, loadDetail]);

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
    setSelected(null);
    setMode('create');
    setForm(emptyForm());
    setLogementTouched(false);
    setTab('infos');
  };

  const startEdit = () => {
    if (!selected) return;
    setForm(formOf(selected));
    setLogementTouched(logementTouchedFor(selected, lots));
    setMode('edit');
    setTab('infos');
  };

  const chooseLot = (lot: Lot | null) =>
    setForm((f) => ({ ...f, lot_id: lot?.id ?? null, logement: logementTouched ? f.logement : lot ? lotLabel(lot) : '' }));

  const save = async (event: Event) => {
    event.preventDefault();
    if (form.nom.trim() === '') {
      notify.error('Le nom du locataire est obligatoire');
      return;
    }
    try {
      if (mode === 'create') {
        const { id: _ignored, ...fields } = form;
        const newId = await createLocataire(fields);
        notify.success('Locataire créé');
        setMode('empty');
        const list = await loadTenants();
        const created = list?.find((t) => t.id === newId);
        if (created) select(created);
      } else if (mode === 'edit' && selected) {
        await updateLocataire({ ...form, id: selected.id });
        notify.success('Locataire mis à jour');
        // The view comes back with the fresh row, not the one from before the update.
        await loadTenants();
        setMode('view');
      }
    } catch (e) {
      notify.error(errorText(e));
    }
  };

  const cancel = () => {
    if (mode === 'create') {
      setMode('empty');
    } else if (selected) {
      setForm(formOf(selected));
      setMode('view');
    }
  };

  const remove = async (tenant: Locataire) => {
    if (!window.confirm('Supprimer ce locataire ?')) return;
    try {
      await deleteLocataire(tenant.id);
      notify.success('Locataire supprimé');
      if (tenant.id === selectedId) {
        setSelected(null);
        setMode('empty');
      }
      await loadTenants();
    } catch (e) {
      notify.error(errorText(e));
    }
  };

  // In a narrow window the detail sits under the list: a chosen row or a started form comes into sight.
  const detailCard = useRevealOnChange<HTMLElement>(mode === 'empty' ? null : `${mode}:${selectedId ?? ''}`);

  return (
    <div class="tenants-layout p-6">
      <TenantList
        shown={shown}
        lots={lots}
        loading={listLoading}
        selectedId={selectedId}
        search={search}
        filter={filter}
        onSearch={setSearch}
        onFilter={setFilter}
        onSelect={select}
        onDelete={(tenant) => void remove(tenant)}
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
            onSubmit={(event) => void save(event)}
            onCancel={cancel}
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
          <ChoosePrompt sign="👤" text="Sélectionnez un locataire" newLabel="+ Nouveau locataire" onNew={startCreate} testId="tenant-empty" />
        )}
      </section>
    </div>
  );
}
