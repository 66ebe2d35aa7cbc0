import { Upload } from 'lucide-preact';
import { Fragment } from 'preact';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  assignBankTransactionManual,
  autoMatchBankTransactions,
  type BankMatchingRule,
  type BankStatementImport,
  type BankTransaction,
  type BankTransactionDetail,
  type ChargeCategory,
  createBankMatchingRule,
  getBankTransactionDetail,
  importBankCsv,
  type Locataire,
  type Lot,
  listBankImports,
  listBankMatchingRules,
  listBankTransactions,
  listChargeCategories,
  listLocataires,
  listLots,
  resetBankData,
  setBankTransactionStatus,
  updateBankMatchingRule,
} from '../../api';
import { Dialog } from '../../shell/Dialog';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { SelectField, type SelectChoice } from '../../shell/fields';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import {
  canAssociate,
  detailLinkLines,
  formatCents,
  importChoiceLabel,
  importReport,
  initialAssociationKind,
  RULE_TARGETS,
  rulePromptDefaults,
  statusBadge,
  transactionsSummary,
} from './bankModel';
import {
  amountChoices,
  buildNormalisedStatement,
  type ColumnMapping,
  MAX_STATEMENT_BYTES,
  previewRowCount,
  readStatementFile,
  referenceChoices,
  skippedLinesText,
  type StatementFormat,
  summariseStatement,
  TOO_LARGE_TEXT,
} from './statementReaders';

/** The lists the matching sections of the page work with, read when it opens. */
interface BankReferences {
  tenants: Locataire[];
  lots: Lot[];
  categories: ChargeCategory[];
}

/** The manual association being filled in. */
interface Association {
  txn: BankTransaction;
  kind: string;
  tenantId: number | null;
  lotId: number | null;
  categoryId: number | null;
  note: string;
}

const ASSOCIATION_KINDS: SelectChoice[] = [
  { value: 'rent', label: 'Loyer' },
  { value: 'charge', label: 'Depense / charge' },
  { value: 'other', label: 'Autre flux' },
];

const RULE_KINDS: SelectChoice[] = ['charge', 'rent', 'other'].map(sameChoice);

/** A choice shown as its value. */
function sameChoice(value: string): SelectChoice {
  return { value, label: value };
}

/** A select's value as an id, or null for the empty choice. */
function idOf(value: string): number | null {
  return value === '' ? null : Number(value);
}

/** An id as a select's value, the empty choice for null. */
function idValue(id: number | null): string {
  return id === null ? '' : String(id);
}

const MAPPING_FIELDS: { key: keyof ColumnMapping; label: string }[] = [
  { key: 'dateCol', label: 'Date' },
  { key: 'labelCol', label: 'Libelle' },
  { key: 'refCol', label: 'Reference' },
  { key: 'amountCol', label: 'Montant' },
];

/** Imports bank statements and shows the operations of one import. */
export function BankPage() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [accountLabel, setAccountLabel] = useState('Compte principal');
  const [format, setFormat] = useState<StatementFormat | null>(null);
  const [rows, setRows] = useState<string[][]>([]);
  const [mapping, setMapping] = useState<ColumnMapping | null>(null);
  const [fileName, setFileName] = useState('');
  const [skippedLines, setSkippedLines] = useState(0);
  const [imports, setImports] = useState<BankStatementImport[]>([]);
  const [selectedImportId, setSelectedImportId] = useState<number | null>(null);
  const [transactions, setTransactions] = useState<BankTransaction[]>([]);
  const [importing, setImporting] = useState(false);
  const [matching, setMatching] = useState(false);
  const [references, setReferences] = useState<BankReferences>({ tenants: [], lots: [], categories: [] });
  const [rules, setRules] = useState<BankMatchingRule[]>([]);
  const [detail, setDetail] = useState<BankTransactionDetail | null>(null);
  const [detailLoading, setDetailLoading] = useState(false);
  const [association, setAssociation] = useState<Association | null>(null);
  const [editedRule, setEditedRule] = useState<BankMatchingRule | null>(null);
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let current = true;
    // One joint request: when any list fails, all stay empty and nothing is said.
    Promise.all([listLocataires(), listLots(null), listChargeCategories(), listBankMatchingRules(), listBankImports()])
      .then(async ([tenants, lots, categories, rules, importList]) => {
        if (!current) return;
        setReferences({ tenants, lots, categories });
        setRules(rules);
        setImports(importList);
        if (importList.length > 0) {
          setSelectedImportId(importList[0].id);
          const list = await listBankTransactions(importList[0].id);
          if (current) setTransactions(list);
        }
      })
      .catch(() => undefined);
    return () => {
      current = false;
    };
  }, []);

  const statement = useMemo(() => (mapping ? buildNormalisedStatement(rows, mapping) : ''), [rows, mapping]);
  const summary = useMemo(() => summariseStatement(statement), [statement]);

  const readFile = async (file: File) => {
    let bytes: Uint8Array;
    try {
      bytes = new Uint8Array(await file.arrayBuffer());
    } catch {
      notify.error('Import', 'Impossible de lire le fichier selectionne.');
      return;
    }
    const reading = readStatementFile(bytes, file.name);
    if (!reading.ok) {
      notify.error('Import', reading.message);
      return;
    }
    setFormat(reading.format);
    setRows(reading.rows);
    setMapping(reading.mapping);
    setFileName(file.name);
    setSkippedLines(reading.skippedLines);
  };

  const onFileChosen = (event: Event) => {
    const input = event.currentTarget as HTMLInputElement;
    const file = input.files?.[0];
    // Cleared, so that choosing the same file again reads it again.
    input.value = '';
    if (file) void readFile(file);
  };

  const clearReading = () => {
    setFormat(null);
    setRows([]);
    setMapping(null);
    setFileName('');
    setSkippedLines(0);
  };

  const showImport = useCallback(
    async (importId: number) => {
      setSelectedImportId(importId);
      try {
        setTransactions(await listBankTransactions(importId));
      } catch (e) {
        fail(e);
      }
    },
    [fail],
  );

  const runImport = async () => {
    if (!mapping || rows.length < 2) {
      notify.error('Validation', 'Chargez un fichier et verifiez le mapping avant import.');
      return;
    }
    if (statement === '' || !statement.includes('\n')) {
      notify.error('Validation', 'Aucune ligne exploitable detectee.');
      return;
    }
    if (new TextEncoder().encode(statement).length > MAX_STATEMENT_BYTES) {
      notify.error('Import', TOO_LARGE_TEXT);
      return;
    }
    setImporting(true);
    try {
      const result = await importBankCsv(accountLabel, statement);
      setSelectedImportId(result.import_id);
      setTransactions(await listBankTransactions(result.import_id));
      setImports(await listBankImports());
      const report = importReport(result);
      if (report.warning) notify.warning('Import termine', report.message);
      else notify.success('Import termine', report.message);
    } catch (e) {
      fail(e);
    } finally {
      setImporting(false);
    }
  };

  const clearAll = async () => {
    if (!window.confirm('Effacer TOUTES les transactions importees ? Cette action est irreversible.')) return;
    try {
      await resetBankData();
      setSelectedImportId(null);
      setTransactions([]);
      setImports([]);
      notify.success('Reinitialisation', 'Toutes les transactions bancaires ont ete supprimees.');
    } catch (e) {
      fail(e);
    }
  };

  const reloadTransactions = async () => {
    if (selectedImportId !== null) setTransactions(await listBankTransactions(selectedImportId));
  };

  const runMatching = async () => {
    if (selectedImportId === null) {
      notify.error('Validation', 'Importez un releve avant rapprochement.');
      return;
    }
    setMatching(true);
    try {
      const result = await autoMatchBankTransactions(selectedImportId);
      setTransactions(await listBankTransactions(selectedImportId));
      notify.success('Rapprochement termine', `${result.matched_count} transaction(s) traitee(s).`);
    } catch (e) {
      fail(e);
    } finally {
      setMatching(false);
    }
  };

  const openDetail = async (t: BankTransaction) => {
    setDetailLoading(true);
    try {
      setDetail(await getBankTransactionDetail(t.id));
    } catch (e) {
      fail(e);
    } finally {
      setDetailLoading(false);
    }
  };

  /** Answers whether the transaction was ignored. */
  const ignore = async (t: BankTransaction): Promise<boolean> => {
    try {
      await setBankTransactionStatus(t.id, 'ignored');
      await reloadTransactions();
      notify.success('Association', 'Transaction ignoree.');
      return true;
    } catch (e) {
      fail(e);
      return false;
    }
  };

  const createRule = async (t: BankTransaction) => {
    const defaults = rulePromptDefaults(t);
    const keyword = window.prompt('Mot-cle partiel du libelle (ex: ASSURANCE PNO)', defaults.keyword);
    if (!keyword) return;
    const targetStatus = window.prompt(
      'Statut cible (charge_detected, ignored, matched_manual, rent_paid)',
      defaults.targetStatus,
    );
    if (!targetStatus) return;
    const assignmentType = window.prompt("Type d'association (charge, rent, other)", defaults.assignmentType) ?? 'other';
    try {
      await createBankMatchingRule(keyword, targetStatus, assignmentType);
      setRules(await listBankMatchingRules());
      notify.success('Regle', 'Regle de matching enregistree.');
    } catch (e) {
      fail(e);
    }
  };

  const openAssociation = (t: BankTransaction) =>
    setAssociation({ txn: t, kind: initialAssociationKind(t), tenantId: null, lotId: null, categoryId: null, note: '' });

  const associationTenant =
    association?.tenantId != null ? references.tenants.find((t) => t.id === association.tenantId) : undefined;
  const tenantLotId = associationTenant?.lot_id ?? null;

  const saveAssociation = async () => {
    if (!association) return;
    if (association.kind === 'rent' && association.tenantId === null) {
      notify.error('Validation', 'Selectionnez un locataire pour un loyer.');
      return;
    }
    if (association.kind === 'charge' && association.categoryId === null) {
      notify.error('Validation', 'Selectionnez une categorie de charge.');
      return;
    }
    try {
      await assignBankTransactionManual(
        association.txn.id,
        association.tenantId,
        tenantLotId ?? association.lotId,
        association.categoryId,
        association.note === '' ? null : association.note,
        association.kind,
      );
      await reloadTransactions();
      setAssociation(null);
      notify.success('Association', 'Association manuelle enregistree.');
    } catch (e) {
      fail(e);
    }
  };

  const toggleRule = async (rule: BankMatchingRule) => {
    try {
      await updateBankMatchingRule(
        rule.id,
        rule.keyword,
        rule.target_status,
        rule.assignment_type,
        rule.charge_category_id,
        !rule.active,
      );
      setRules(await listBankMatchingRules());
      notify.success('Regles', rule.active ? 'Regle desactivee.' : 'Regle activee.');
    } catch (e) {
      fail(e);
    }
  };

  const saveRule = async () => {
    if (!editedRule) return;
    try {
      await updateBankMatchingRule(
        editedRule.id,
        editedRule.keyword,
        editedRule.target_status,
        editedRule.assignment_type,
        editedRule.charge_category_id,
        editedRule.active,
      );
      setRules(await listBankMatchingRules());
      setEditedRule(null);
      notify.success('Regles', 'Regle mise a jour.');
    } catch (e) {
      fail(e);
    }
  };

  const categoryLabel = (id: number | null) => references.categories.find((c) => c.id === id)?.label ?? '-';
  const tenantChoices = references.tenants.map((t) => ({ value: String(t.id), label: t.nom }));
  const lotChoices = references.lots.map((lot) => ({ value: String(lot.id), label: `${lot.reference_code} - ${lot.immeuble_nom}` }));
  const categoryChoices = references.categories.map((c) => ({ value: String(c.id), label: c.label }));

  const header = rows[0] ?? [];
  const previewCount = previewRowCount(rows);
  const skippedText = skippedLinesText(skippedLines);
  const mappingChoices = (key: keyof ColumnMapping) =>
    key === 'amountCol' ? amountChoices(header) : key === 'refCol' ? referenceChoices(header) : header;

  return (
    <div class="space-y-6 p-6">
      <section class="card space-y-4" data-testid="bank-import">
        <h2 class="text-lg font-semibold text-gray-800">Import bancaire</h2>
        <div class="flex flex-col items-center gap-2 rounded-lg border-2 border-dashed border-gray-300 p-6 text-center">
          <Upload size={32} class="text-gray-400" aria-hidden />
          <p class="font-medium text-gray-700">Sélectionnez un fichier bancaire</p>
          <p class="text-sm text-gray-500">CSV, OFX, OXF, QIF acceptes</p>
          <input
            ref={fileInput}
            type="file"
            class="hidden"
            data-testid="bank-file"
            accept=".csv,.ofx,.oxf,.qif,text/csv,application/ofx"
            onChange={onFileChosen}
          />
          <button type="button" class="btn-primary mt-2" onClick={() => fileInput.current?.click()}>
            Selectionner un fichier
          </button>
        </div>
        <div class="max-w-md">
          <label class="label" for="bank-account">
            Compte
          </label>
          <input
            id="bank-account"
            class="input"
            placeholder="Ex: Compte principal"
            value={accountLabel}
            onInput={(event) => setAccountLabel(event.currentTarget.value)}
          />
        </div>
        {rows.length > 0 && mapping ? (
          <div class="space-y-4" data-testid="bank-preview">
            <p class="text-sm text-gray-700">
              Format detecte: {format?.toUpperCase()}
              {fileName ? ` - ${fileName}` : ''}
            </p>
            <p class="text-sm text-gray-500">
              Previsualisation sur {previewCount} ligne(s) avec mapping configurable.
            </p>
            {skippedText ? (
              <p class="text-sm text-gray-500" data-testid="bank-skipped-lines">
                {skippedText}
              </p>
            ) : null}
            <div class="grid grid-cols-1 gap-4 md:grid-cols-4">
              {MAPPING_FIELDS.map(({ key, label }) => (
                <SelectField
                  key={key}
                  id={`bank-map-${key}`}
                  label={label}
                  value={mapping[key]}
                  onChange={(cell) => setMapping({ ...mapping, [key]: cell })}
                  choices={mappingChoices(key).map(sameChoice)}
                />
              ))}
            </div>
            <div class="overflow-x-auto rounded-lg border border-gray-100">
              <table class="min-w-full text-sm" data-testid="bank-preview-table">
                <thead class="table-header">
                  <tr>
                    {header.map((cell, index) => (
                      <th key={`${index}-${cell}`} class="px-3 py-2">
                        {cell}
                      </th>
                    ))}
                  </tr>
                </thead>
                <tbody>
                  {rows.slice(1, 1 + previewCount).map((row, rowIndex) => (
                    <tr key={rowIndex} class="table-row">
                      {row.map((cell, index) => (
                        <td key={index} class="px-3 py-2 whitespace-nowrap text-gray-700">
                          {cell}
                        </td>
                      ))}
                    </tr>
                  ))}
                </tbody>
              </table>
            </div>
            <div class="flex flex-wrap items-center gap-3">
              <button type="button" class="btn-primary" disabled={importing} onClick={() => void runImport()}>
                {importing ? 'Importation en cours...' : 'Importer le releve'}
              </button>
              <button type="button" class="btn-secondary" onClick={clearReading}>
                Reinitialiser
              </button>
              {rows.length >= 2 ? (
                <span class="text-sm text-gray-600" data-testid="bank-summary">
                  {summary.lineCount} ligne(s) detectee(s) - Total: {formatCents(Math.round(summary.totalAmount * 100))}
                </span>
              ) : null}
            </div>
          </div>
        ) : null}
      </section>

      <section class="card space-y-4" data-testid="bank-transactions">
        <div class="flex flex-wrap items-start justify-between gap-4">
          <div class="space-y-2">
            <h2 class="text-lg font-semibold text-gray-800">Operations importees</h2>
            {transactions.length > 0 ? (
              <p class="text-sm text-gray-600" data-testid="bank-transactions-summary">
                {transactionsSummary(transactions)}
              </p>
            ) : null}
            {imports.length > 1 ? (
              <select
                class="input"
                aria-label="Import"
                value={selectedImportId === null ? '' : String(selectedImportId)}
                onChange={(event) => void showImport(Number(event.currentTarget.value))}
              >
                {imports.map((item) => (
                  <option key={item.id} value={String(item.id)}>
                    {importChoiceLabel(item)}
                  </option>
                ))}
              </select>
            ) : null}
          </div>
          <div class="flex flex-wrap gap-2">
            <button
              type="button"
              class="btn-primary"
              disabled={selectedImportId === null || matching || transactions.length === 0}
              onClick={() => void runMatching()}
            >
              {matching ? 'Rapprochement...' : 'Rapprocher automatiquement'}
            </button>
            <button type="button" class="btn-danger" onClick={() => void clearAll()}>
              Tout effacer
            </button>
          </div>
        </div>
        {transactions.length === 0 ? (
          <EmptyState
            icon={emptyStatePresets.documents.icon}
            title="Aucune transaction importee"
            description="Deposez un releve bancaire pour lancer l'import puis le rapprochement."
          />
        ) : (
          <div class="overflow-x-auto">
            <table class="min-w-full text-sm">
              <thead class="table-header">
                <tr>
                  <th class="px-4 py-3">Date</th>
                  <th class="px-4 py-3">Libelle</th>
                  <th class="px-4 py-3">Reference</th>
                  <th class="px-4 py-3">Montant</th>
                  <th class="px-4 py-3">Statut</th>
                  <th class="px-4 py-3">Actions</th>
                </tr>
              </thead>
              <tbody>
                {transactions.map((t) => {
                  const badge = statusBadge(t.matched_status);
                  return (
                    <tr key={t.id} class="table-row" data-txn-id={t.id}>
                      <td class="px-4 py-3 whitespace-nowrap">{t.txn_date}</td>
                      <td class="px-4 py-3">{t.label}</td>
                      <td class="px-4 py-3 text-gray-600">{t.reference}</td>
                      <td class="px-4 py-3 font-bold whitespace-nowrap">{formatCents(t.amount_cents)}</td>
                      <td class="px-4 py-3 whitespace-nowrap">
                        <span class={badge.className}>{badge.label}</span>
                      </td>
                      <td class="px-4 py-3">
                        <div class="flex flex-wrap gap-1">
                          <button type="button" class="btn-secondary btn-sm" onClick={() => void openDetail(t)}>
                            Voir le detail
                          </button>
                          <button
                            type="button"
                            class="btn-secondary btn-sm"
                            disabled={!canAssociate(t.matched_status)}
                            onClick={() => openAssociation(t)}
                          >
                            Associer manuellement
                          </button>
                          <button type="button" class="btn-secondary btn-sm" onClick={() => void createRule(t)}>
                            Creer une regle
                          </button>
                          <button
                            type="button"
                            class="btn-secondary btn-sm"
                            disabled={t.matched_status === 'ignored'}
                            onClick={() => void ignore(t)}
                          >
                            Ignorer
                          </button>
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

      <section class="card space-y-4" data-testid="bank-rules">
        <div class="flex items-baseline gap-3">
          <h2 class="text-lg font-semibold text-gray-800">Historique des regles</h2>
          <span class="text-sm text-gray-500">{rules.length} regle(s)</span>
        </div>
        <div class="overflow-x-auto">
          <table class="min-w-full text-sm">
            <thead class="table-header">
              <tr>
                <th class="px-4 py-3">Mot-cle partiel</th>
                <th class="px-4 py-3">Type</th>
                <th class="px-4 py-3">Statut cible</th>
                <th class="px-4 py-3">Categorie</th>
                <th class="px-4 py-3">Etat</th>
                <th class="px-4 py-3">Actions</th>
              </tr>
            </thead>
            <tbody>
              {rules.length === 0 ? (
                <tr>
                  <td colSpan={6} class="px-4 py-3 text-center text-gray-500">
                    Aucune regle enregistree.
                  </td>
                </tr>
              ) : (
                rules.map((rule) => (
                  <tr key={rule.id} class="table-row" data-rule-id={rule.id}>
                    <td class="px-4 py-3">{rule.keyword}</td>
                    <td class="px-4 py-3">{rule.assignment_type}</td>
                    <td class="px-4 py-3">{statusBadge(rule.target_status).label}</td>
                    <td class="px-4 py-3">{categoryLabel(rule.charge_category_id)}</td>
                    <td class="px-4 py-3">
                      {rule.active ? (
                        <span class="badge bg-emerald-100 text-emerald-800">Active</span>
                      ) : (
                        <span class="badge bg-gray-100 text-gray-700">Desactivee</span>
                      )}
                    </td>
                    <td class="px-4 py-3">
                      <div class="flex flex-wrap gap-1">
                        <button type="button" class="btn-secondary btn-sm" onClick={() => setEditedRule({ ...rule })}>
                          Modifier
                        </button>
                        <button type="button" class="btn-secondary btn-sm" onClick={() => void toggleRule(rule)}>
                          {rule.active ? 'Desactiver' : 'Activer'}
                        </button>
                      </div>
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </div>
      </section>

      {detailLoading ? (
        <div class="fixed inset-0 z-50 flex items-center justify-center bg-black/30">
          <div class="rounded-lg bg-white px-6 py-4 shadow">Chargement du detail...</div>
        </div>
      ) : null}

      {detail ? (
        <Dialog title="Detail de rapprochement" onClose={() => setDetail(null)} testId="bank-detail">
          <dl class="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-2 text-sm">
            <dt class="font-medium text-gray-600">Transaction:</dt>
            <dd>{detail.label}</dd>
            <dt class="font-medium text-gray-600">Montant:</dt>
            <dd>{formatCents(detail.amount_cents)}</dd>
            <dt class="font-medium text-gray-600">Statut:</dt>
            <dd>{statusBadge(detail.matched_status).label}</dd>
            <dt class="font-medium text-gray-600">Explication:</dt>
            <dd>{detail.reason}</dd>
            {detailLinkLines(detail).map((line) => (
              <Fragment key={line.label}>
                <dt class="font-medium text-gray-600">{line.label}</dt>
                <dd>{line.value}</dd>
              </Fragment>
            ))}
          </dl>
        </Dialog>
      ) : null}

      {association ? (
        <Dialog title="Associer manuellement" onClose={() => setAssociation(null)} testId="bank-association">
          <div class="space-y-4">
            <p class="text-sm text-gray-700">
              Transaction: <span class="font-medium">{association.txn.label}</span> (
              {formatCents(association.txn.amount_cents)})
            </p>
            <div class="grid grid-cols-1 gap-4 md:grid-cols-2">
              <SelectField
                id="bank-assoc-kind"
                label="Type d'association"
                value={association.kind}
                onChange={(kind) => setAssociation({ ...association, kind })}
                choices={ASSOCIATION_KINDS}
              />
              <SelectField
                id="bank-assoc-tenant"
                label="Locataire"
                value={idValue(association.tenantId)}
                onChange={(value) => setAssociation({ ...association, tenantId: idOf(value) })}
                emptyLabel="Aucun"
                choices={tenantChoices}
              />
              <SelectField
                id="bank-assoc-lot"
                label="Lot"
                disabled={tenantLotId !== null}
                value={idValue(tenantLotId ?? association.lotId)}
                onChange={(value) => setAssociation({ ...association, lotId: idOf(value) })}
                emptyLabel="Aucun"
                choices={lotChoices}
              >
                {tenantLotId !== null ? (
                  <p class="mt-1 text-xs text-gray-500">Lot pre-rempli automatiquement depuis le locataire selectionne.</p>
                ) : null}
              </SelectField>
              <SelectField
                id="bank-assoc-category"
                label="Categorie de charge"
                disabled={association.kind !== 'charge'}
                value={idValue(association.categoryId)}
                onChange={(value) => setAssociation({ ...association, categoryId: idOf(value) })}
                emptyLabel="Aucune"
                choices={categoryChoices}
              />
            </div>
            <div>
              <label class="label" for="bank-assoc-note">
                Note
              </label>
              <input
                id="bank-assoc-note"
                class="input"
                placeholder={association.kind === 'charge' ? 'Ex: Charge PNO immeuble A' : 'Ex: Loyer mars - M. Dupont'}
                value={association.note}
                onInput={(event) => setAssociation({ ...association, note: event.currentTarget.value })}
              />
            </div>
            <div class="flex flex-wrap gap-3">
              <button type="button" class="btn-primary" onClick={() => void saveAssociation()}>
                Enregistrer l'association
              </button>
              <button
                type="button"
                class="btn-secondary"
                onClick={() => {
                  const txn = association.txn;
                  void ignore(txn).then((done) => {
                    if (done) setAssociation(null);
                  });
                }}
              >
                Ignorer cette transaction
              </button>
            </div>
          </div>
        </Dialog>
      ) : null}

      {editedRule ? (
        <Dialog title="Modifier la regle" onClose={() => setEditedRule(null)} testId="bank-rule">
          <div class="space-y-4">
            <div>
              <label class="label" for="bank-rule-keyword">
                Mot-cle partiel
              </label>
              <input
                id="bank-rule-keyword"
                class="input"
                value={editedRule.keyword}
                onInput={(event) => setEditedRule({ ...editedRule, keyword: event.currentTarget.value })}
              />
            </div>
            <div class="grid grid-cols-1 gap-4 md:grid-cols-3">
              <SelectField
                id="bank-rule-kind"
                label="Type"
                value={editedRule.assignment_type}
                onChange={(kind) => setEditedRule({ ...editedRule, assignment_type: kind })}
                choices={RULE_KINDS}
              />
              <SelectField
                id="bank-rule-target"
                label="Statut cible"
                value={editedRule.target_status}
                onChange={(target) => setEditedRule({ ...editedRule, target_status: target })}
                choices={RULE_TARGETS}
              />
              <SelectField
                id="bank-rule-category"
                label="Categorie de charge (optionnel)"
                value={idValue(editedRule.charge_category_id)}
                onChange={(value) => setEditedRule({ ...editedRule, charge_category_id: idOf(value) })}
                emptyLabel="Aucune"
                choices={categoryChoices}
              />
            </div>
            <div class="flex flex-wrap gap-3">
              <button type="button" class="btn-primary" onClick={() => void saveRule()}>
                Enregistrer
              </button>
              <button type="button" class="btn-secondary" onClick={() => setEditedRule(null)}>
                Annuler
              </button>
            </div>
          </div>
        </Dialog>
      ) : null}
    </div>
  );
}
