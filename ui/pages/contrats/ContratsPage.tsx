import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import {
  addContractDocument,
  listBailOptions,
  listContractDocuments,
  listExpiringContractDocuments,
  listImmeubles,
  listLocataires,
  listLots,
  selectFile,
  type ContractDocument,
  type ExpiringContractDocument,
} from '../../api';
import { DateField } from '../../shell/dateFields';
import { AmountForm, Field, TextField } from '../../shell/fields';
import { errorText, useNotification } from '../../shell/notifications';
import { PageFrame } from '../../shell/PageFrame';
import { useLatest } from '../../shell/useLatest';
import {
  ENTITY_TYPES,
  HORIZONS,
  contractDateText,
  defaultTitle,
  entityChoices,
  entityTypeLabel,
  filterRegister,
  keptEntityId,
  relativeExpiryText,
  type EntityLists,
} from './contractModel';

const NO_ENTITIES: EntityLists = { leases: [], tenants: [], lots: [], buildings: [] };

/** Files attached to buildings, lots, tenants and leases: the form, the register and the expiry alerts. */
export function ContratsPage() {
  const notify = useNotification();
  const [documents, setDocuments] = useState<ContractDocument[]>([]);
  const [alerts, setAlerts] = useState<ExpiringContractDocument[]>([]);
  const [entities, setEntities] = useState<EntityLists>(NO_ENTITIES);
  const [entityType, setEntityType] = useState('bail');
  const [entityId, setEntityId] = useState(0);
  const [docType, setDocType] = useState('contrat');
  const [title, setTitle] = useState('');
  const [sourcePath, setSourcePath] = useState('');
  const [expiration, setExpiration] = useState<string | null>(null);
  const [registerFilter, setRegisterFilter] = useState('all');
  const [registerSearch, setRegisterSearch] = useState('');
  const [horizon, setHorizon] = useState(90);

  // The six lists are replaced together, once all have answered, and only by the latest load
  // (a quick change of horizon must not end on the alerts of the one before).
  const loads = useLatest();
  const load = useCallback(
    (days: number) =>
      loads.apply(
        () =>
          Promise.all([
            listContractDocuments(),
            listExpiringContractDocuments(days),
            listBailOptions(),
            listLocataires(),
            listLots(null),
            listImmeubles(),
          ]),
        ([register, expiring, leases, tenants, lots, buildings]) => {
          setDocuments(register);
          setAlerts(expiring);
          setEntities({ leases, tenants, lots, buildings });
        },
        (e) => notify.error(errorText(e)),
      ),
    [loads, notify],
  );

  useEffect(() => {
    void load(horizon);
  }, [load, horizon]);

  const choices = useMemo(() => entityChoices(entityType, entities), [entityType, entities]);
  // The chosen entity stays a choice of the chosen type.
  useEffect(() => {
    setEntityId((current) => keptEntityId(current, choices));
  }, [choices]);

  const chooseFile = async () => {
    try {
      const path = await selectFile();
      if (path) setSourcePath(path);
    } catch (e) {
      notify.error(errorText(e));
    }
  };

  const add = async () => {
    const source = sourcePath.trim();
    if (entityId === 0 || source === '') {
      notify.error('Entité et fichier obligatoires.');
      return;
    }
    try {
      await addContractDocument(
        entityType,
        entityId,
        docType.trim(),
        title === '' ? defaultTitle(docType, entityType, entityId) : title,
        source,
        expiration,
      );
    } catch (e) {
      notify.error(errorText(e));
      return;
    }
    setTitle('');
    setSourcePath('');
    setExpiration(null);
    await load(horizon);
    notify.success('Document ajouté.');
  };

  const shown = useMemo(
    () => filterRegister(documents, registerFilter, registerSearch),
    [documents, registerFilter, registerSearch],
  );

  return (
    <PageFrame layout="columns-3" data-testid="contrats-page">
      <AmountForm class="card space-y-3" onSubmit={() => void add()}>
        <h2 class="text-lg font-semibold text-gray-800">Ajouter un document</h2>
        <Field label="Type d'entité">
          <select
            class="input"
            name="entityType"
            value={entityType}
            onChange={(event) => setEntityType(event.currentTarget.value)}
          >
            {ENTITY_TYPES.map((t) => (
              <option key={t.value} value={t.value}>
                {t.label}
              </option>
            ))}
          </select>
        </Field>
        <Field label="Entité concernée">
          <select
            class="input"
            name="entityId"
            value={String(entityId)}
            onChange={(event) => setEntityId(Number(event.currentTarget.value))}
          >
            {choices.length === 0 ? (
              <option value="0">Aucune entité disponible</option>
            ) : (
              choices.map((c) => (
                <option key={c.id} value={String(c.id)}>
                  {c.label}
                </option>
              ))
            )}
          </select>
        </Field>
        <TextField
          label="Type de document"
          name="docType"
          value={docType}
          onChange={setDocType}
          placeholder="contrat, avenant, état des lieux..."
        />
        <TextField
          label="Titre"
          name="title"
          value={title}
          onChange={setTitle}
          placeholder="Titre lisible dans le registre"
        />
        <Field label="Fichier source">
          <div class="flex gap-2">
            <input
              class="input"
              name="sourcePath"
              placeholder="Chemin du fichier"
              value={sourcePath}
              onInput={(event) => setSourcePath(event.currentTarget.value)}
            />
            <button type="button" class="btn-secondary" onClick={() => void chooseFile()}>
              Choisir
            </button>
          </div>
        </Field>
        <DateField
          label="Date d'expiration (optionnel)"
          name="expiration"
          value={expiration}
          onChange={setExpiration}
        />
        <button type="submit" class="btn-primary">
          Ajouter
        </button>
      </AmountForm>

      <div class="card space-y-3 xl:col-span-2">
        <h2 class="text-lg font-semibold text-gray-800">Registre contractuel</h2>
        <div class="grid grid-cols-1 gap-3 md:grid-cols-2">
          <Field label="Filtrer par entité">
            <select
              class="input"
              name="registerFilter"
              value={registerFilter}
              onChange={(event) => setRegisterFilter(event.currentTarget.value)}
            >
              <option value="all">Toutes les entités</option>
              {ENTITY_TYPES.map((t) => (
                <option key={t.value} value={t.value}>
                  {t.label}
                </option>
              ))}
            </select>
          </Field>
          <TextField
            label="Rechercher"
            name="registerSearch"
            value={registerSearch}
            onChange={setRegisterSearch}
            placeholder="Titre, type, ID..."
          />
        </div>
        <p class="text-sm text-gray-600" data-testid="register-count">
          {shown.length} document(s) affiché(s)
        </p>
        <div class="h-64 space-y-2 overflow-y-auto" data-testid="register">
          {shown.length === 0 ? (
            <p class="text-sm text-gray-500">Aucun document contractuel</p>
          ) : (
            shown.map((d) => (
              <div key={d.id} class="rounded-lg border border-gray-100 p-3" data-testid="register-item">
                <p class="font-semibold text-gray-900">{d.title}</p>
                <p class="text-sm text-gray-600">
                  {entityTypeLabel(d.entity_type)} #{d.entity_id} - {d.doc_type}
                </p>
                <p class="text-xs text-gray-500">Expiration: {contractDateText(d.expiration_date)}</p>
              </div>
            ))
          )}
        </div>

        <div class="space-y-3 border-t border-gray-100 pt-3">
          <div class="flex flex-wrap items-end justify-between gap-3">
            <h3 class="text-base font-semibold text-gray-800">Alertes d'expiration</h3>
            <Field label="Horizon">
              <select
                class="input w-36"
                name="horizon"
                value={String(horizon)}
                onChange={(event) => setHorizon(Number(event.currentTarget.value))}
              >
                {HORIZONS.map((days) => (
                  <option key={days} value={String(days)}>
                    {days} jours
                  </option>
                ))}
              </select>
            </Field>
          </div>
          <div class="h-48 space-y-2 overflow-y-auto" data-testid="alerts">
            {alerts.length === 0 ? (
              <p class="text-sm text-gray-500">Aucune alerte</p>
            ) : (
              alerts.map((a) => (
                <div key={a.id} class="rounded-lg border border-amber-200 bg-amber-50 p-3" data-testid="alert-item">
                  <p class="font-semibold text-amber-900">{a.title}</p>
                  <p class="text-sm text-amber-800">
                    {contractDateText(a.expiration_date)} - {relativeExpiryText(a.days_remaining)}
                  </p>
                </div>
              ))
            )}
          </div>
        </div>
      </div>
    </PageFrame>
  );
}
