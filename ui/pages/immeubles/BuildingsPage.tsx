import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import {
  createImmeuble,
  deleteImmeuble,
  getBuildingAdjustedKpis,
  getBuildingFinancialStats,
  getBuildingStats,
  listImmeubles,
  updateImmeuble,
  type BuildingAdjustedKpis,
  type BuildingFinancialStats,
  type BuildingStats,
  type Immeuble,
  type ImmeubleForm,
} from '../../api';
import { DetailHeader, DetailNote, DetailRow, DetailSection } from '../../shell/detailLines';
import { DateField } from '../../shell/dateFields';
import { AmountField, CardForm, FieldGrid, TextAreaField, TextField } from '../../shell/fields';
import { EMPTY, formatAmount, formatDate, orDash } from '../../shell/format';
import {
  ChoosePrompt,
  ListCardHeader,
  RowDeleteButton,
  SearchField,
  selectableRowClass,
  stickyEndCell,
} from '../../shell/listCard';
import { useNotification } from '../../shell/notifications';
import type { BuildingsPageProps } from '../../shell/pageProps';
import { TabBar } from '../../shell/TabBar';
import { useRevealOnChange } from '../../shell/reveal';
import { useLatest } from '../../shell/useLatest';
import { useEntryState, useListDetail } from '../../shell/useListDetail';
import { KpiGroup } from './BuildingParts';
import {
  BUILDING_TABS,
  filterBuildings,
  formFromBuilding,
  kpiGroups,
  newBuildingForm,
  type BuildingTab,
} from './buildingModel';
import { PageFrame } from '../../shell/PageFrame';

const texts = {
  created: 'Immeuble créé',
  updated: 'Immeuble mis à jour',
  deleted: 'Immeuble supprimé',
  confirmDelete: 'Supprimer cet immeuble ?',
};

/** The active owner's buildings: list, figures of the selected one, and its form. */
export function BuildingsPage({ focusImmeubleId, onFocusImmeubleHandled }: BuildingsPageProps) {
  const notify = useNotification();
  const list = useListDetail<Immeuble>({
    fetchRows: listImmeubles,
    texts,
    failure: 'bare',
    focusId: focusImmeubleId,
    onFocusHandled: onFocusImmeubleHandled,
  });
  const { selected, mode, fail } = list;
  const [search, setSearch] = useState('');
  const [form, setForm] = useState<ImmeubleForm>(newBuildingForm);
  // Increased each time the form is set, so that its fields show the new values.
  const [formKey, setFormKey] = useState(0);
  const [stats, setStats] = useState<BuildingStats | null>(null);
  const [financial, setFinancial] = useState<BuildingFinancialStats | null>(null);
  const [adjusted, setAdjusted] = useState<BuildingAdjustedKpis | null>(null);
  const [figuresLoading, setFiguresLoading] = useState(false);
  const [refresh, setRefresh] = useState(0);
  // Each chosen building, and each creation, opens on the KPI tab.
  const [tab, setTab] = useEntryState<BuildingTab>('pilotage', list.entry);

  const setFormFrom = useCallback((next: ImmeubleForm) => {
    setForm(next);
    setFormKey((k) => k + 1);
  }, []);

  const selectedId = selected?.id ?? null;
  // Only the figures of the building chosen last are shown.
  const figureLoads = useLatest();
  // biome-ignore lint/correctness/useExhaustiveDependencies: a saved edit asks the figures again through `refresh`.
  useEffect(() => {
    if (selectedId === null) {
      figureLoads.drop();
      setStats(null);
      setFinancial(null);
      setAdjusted(null);
      setFiguresLoading(false);
      return;
    }
    setFiguresLoading(true);
    void figureLoads
      .run(() =>
        Promise.all([
          getBuildingStats(selectedId),
          getBuildingFinancialStats(selectedId),
          getBuildingAdjustedKpis(selectedId),
        ]),
      )
      .then((answer) => {
        if (answer.kind === 'overtaken') return;
        if (answer.kind === 'value') {
          const [s, f, a] = answer.value;
          setStats(s);
          setFinancial(f);
          setAdjusted(a);
        } else {
          fail(answer.reason);
        }
        setFiguresLoading(false);
      });
  }, [selectedId, refresh, fail, figureLoads]);

  const shown = useMemo(() => filterBuildings(list.rows, search), [list.rows, search]);
  const groups = useMemo(() => kpiGroups(stats, financial, adjusted), [stats, financial, adjusted]);

  const startCreate = () => {
    list.startCreate();
    setFormFrom(newBuildingForm());
  };

  const startEdit = () => {
    if (!selected) return;
    setFormFrom(formFromBuilding(selected));
    list.startEdit();
  };

  const save = async () => {
    if (form.nom.trim() === '') {
      notify.error("Le nom de l'immeuble est obligatoire");
      return;
    }
    if (mode === 'create') {
      const { id: _unused, ...fields } = form;
      await list.create(() => createImmeuble(fields));
    } else if (mode === 'edit' && selected) {
      if (await list.update(() => updateImmeuble({ ...form, id: selected.id }))) setRefresh((n) => n + 1);
    }
  };

  const remove = (building: Immeuble) => void list.remove(building, () => deleteImmeuble(building.id));

  const set = <K extends keyof ImmeubleForm>(key: K, value: ImmeubleForm[K]) =>
    setForm((f) => ({ ...f, [key]: value }));

  // In a narrow window the detail sits under the list: a chosen row or a started form comes into sight.
  const detailCard = useRevealOnChange<HTMLElement>(mode === 'empty' ? null : `${mode}:${selectedId ?? ''}`);

  return (
    <PageFrame layout="split">
      <section class="card p-0" data-testid="building-list">
        <ListCardHeader title="Immeubles">
          <SearchField value={search} onChange={setSearch} />
          <button type="button" class="btn-primary whitespace-nowrap" onClick={startCreate}>
            + Nouvel immeuble
          </button>
        </ListCardHeader>
        <div class="overflow-x-auto">
          <table class="w-full text-sm">
            <thead>
              <tr class="table-header">
                <th class="px-3 py-3">Nom</th>
                <th class="px-3 py-3">Adresse</th>
                <th class="px-3 py-3 text-right">Valeur acquisition</th>
                <th class="px-3 py-3">Date achat</th>
                <th class={`${stickyEndCell} px-3 py-3 text-center`}>Actions</th>
              </tr>
            </thead>
            <tbody>
              {shown.map((building) => {
                const isSelected = building.id === selected?.id;
                return (
                  <tr
                    key={building.id}
                    data-building-id={building.id}
                    data-selected={isSelected ? 'true' : 'false'}
                    class={selectableRowClass(isSelected)}
                    onClick={() => list.select(building)}
                  >
                    <td class="px-3 py-3 font-medium text-gray-900">{building.nom}</td>
                    <td class="px-3 py-3 text-gray-600">{orDash(building.adresse)}</td>
                    <td class="px-3 py-3 text-right whitespace-nowrap tabular-nums">
                      {formatAmount(building.valeur_acquisition)}
                    </td>
                    <td class="px-3 py-3 whitespace-nowrap text-gray-600">{formatDate(building.date_achat)}</td>
                    <td class={`${stickyEndCell} px-3 py-3 text-center`}>
                      <RowDeleteButton onDelete={() => remove(building)} />
                    </td>
                  </tr>
                );
              })}
              {!list.loading && shown.length === 0 ? (
                <tr>
                  <td colSpan={5} class="px-4 py-8 text-center text-gray-400">
                    Aucun immeuble
                  </td>
                </tr>
              ) : null}
            </tbody>
          </table>
        </div>
      </section>

      <section ref={detailCard} class="card min-h-[420px]" data-testid="building-detail" data-mode={mode}>
        {mode === 'empty' ? (
          <ChoosePrompt sign="🏢" text="Sélectionnez un immeuble" newLabel="+ Nouvel immeuble" onNew={startCreate} />
        ) : null}

        {mode === 'view' && selected ? (
          <div>
            <DetailHeader
              class="mb-4"
              title={selected.nom}
              subtitle={selected.adresse || 'Adresse non renseignée'}
              onEdit={startEdit}
            />
            <TabBar tabs={BUILDING_TABS} current={tab} onSelect={setTab} class="mb-4 flex gap-4" tabClass="px-1 pb-2" />
            {figuresLoading ? <p class="mb-3 text-xs text-gray-400">Chargement des indicateurs...</p> : null}

            {tab === 'pilotage' ? (
              <div class="space-y-5" data-testid="building-kpis">
                {groups.map((group) => (
                  <KpiGroup key={group.title} group={group} />
                ))}
              </div>
            ) : null}

            {tab === 'informations' ? (
              <div>
                <DetailSection title="Informations générales">
                  <DetailRow label="Nom">{selected.nom}</DetailRow>
                  <DetailRow label="Adresse">{orDash(selected.adresse)}</DetailRow>
                  <DetailRow label="Date d'achat">{formatDate(selected.date_achat)}</DetailRow>
                  <DetailRow label="Valeur d'acquisition" emphasis="text-blue-600">
                    {formatAmount(selected.valeur_acquisition)}
                  </DetailRow>
                </DetailSection>
                <DetailNote title="Commentaire" text={selected.commentaire || 'Aucun commentaire'} />
              </div>
            ) : null}

            {tab === 'financement' ? (
              <DetailSection title="Financement & charges">
                <DetailRow label="Taxe foncière annuelle">{formatAmount(selected.taxe_fonciere_annuelle)}</DetailRow>
                <DetailRow label="Assurance PNO annuelle">{formatAmount(selected.assurance_pno_annuelle)}</DetailRow>
                <DetailRow label="Charges non récupérables">
                  {formatAmount(selected.charges_non_recuperables_annuelles)}
                </DetailRow>
                <DetailRow label="Mensualité emprunt">{formatAmount(selected.mensualite_emprunt)}</DetailRow>
                <DetailRow label="Date fin de prêt">{formatDate(selected.date_fin_pret)}</DetailRow>
                <DetailRow label="Apport initial">
                  {selected.apport_initial > 0 ? formatAmount(selected.apport_initial) : EMPTY}
                </DetailRow>
              </DetailSection>
            ) : null}
          </div>
        ) : null}

        {mode === 'create' || mode === 'edit' ? (
          <CardForm
            title={mode === 'create' ? 'Nouvel immeuble' : `Modifier — ${selected?.nom ?? ''}`}
            onSave={() => void save()}
            onCancel={list.cancel}
          >
            <div key={formKey} class="space-y-3">
              <TextField label="Nom *" name="nom" value={form.nom} onChange={(v) => set('nom', v)} />
              <TextField label="Adresse" name="adresse" value={form.adresse} onChange={(v) => set('adresse', v)} />
              <FieldGrid>
                <DateField
                  label="Date d'achat"
                  name="date_achat"
                  value={form.date_achat}
                  onChange={(v) => set('date_achat', v)}
                />
                <AmountField
                  label="Valeur acquisition (€)"
                  name="valeur_acquisition"
                  value={form.valeur_acquisition}
                  onChange={(v) => set('valeur_acquisition', v)}
                />
              </FieldGrid>
              <FieldGrid>
                <AmountField
                  label="Taxe foncière annuelle (€)"
                  name="taxe_fonciere_annuelle"
                  value={form.taxe_fonciere_annuelle}
                  onChange={(v) => set('taxe_fonciere_annuelle', v)}
                />
                <AmountField
                  label="Assurance PNO annuelle (€)"
                  name="assurance_pno_annuelle"
                  value={form.assurance_pno_annuelle}
                  onChange={(v) => set('assurance_pno_annuelle', v)}
                />
                <AmountField
                  label="Charges non récupérables (€)"
                  name="charges_non_recuperables_annuelles"
                  value={form.charges_non_recuperables_annuelles}
                  onChange={(v) => set('charges_non_recuperables_annuelles', v)}
                />
                <AmountField
                  label="Mensualité emprunt (€)"
                  name="mensualite_emprunt"
                  value={form.mensualite_emprunt}
                  onChange={(v) => set('mensualite_emprunt', v)}
                />
                <DateField
                  label="Date fin de prêt"
                  name="date_fin_pret"
                  value={form.date_fin_pret}
                  onChange={(v) => set('date_fin_pret', v)}
                />
                <AmountField
                  label="Apport initial (€)"
                  name="apport_initial"
                  value={form.apport_initial}
                  onChange={(v) => set('apport_initial', v)}
                />
              </FieldGrid>
              <TextAreaField
                label="Commentaire"
                name="commentaire"
                rows={5}
                class="resize-none"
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
