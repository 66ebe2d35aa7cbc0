import { Upload } from 'lucide-preact';
import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import {
  type BankMatchingRule,
  type BankStatementImport,
  type BankTransaction,
  type ChargeCategory,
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
} from '../../api';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { formatCents, importChoiceLabel, importReport, statusBadge, transactionsSummary } from './bankModel';
import {
  amountChoices,
  buildNormalisedStatement,
  type ColumnMapping,
  MAX_STATEMENT_BYTES,
  previewRowCount,
  readStatementFile,
  type StatementFormat,
  summariseStatement,
  TOO_LARGE_TEXT,
} from './statementReaders';

/** The lists the matching sections of the page work with, read when it opens. */
interface BankReferences {
  tenants: Locataire[];
  lots: Lot[];
  categories: ChargeCategory[];
  rules: BankMatchingRule[];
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
  const [imports, setImports] = useState<BankStatementImport[]>([]);
  const [selectedImportId, setSelectedImportId] = useState<number | null>(null);
  const [transactions, setTransactions] = useState<BankTransaction[]>([]);
  const [importing, setImporting] = useState(false);
  const references = useRef<BankReferences>({ tenants: [], lots: [], categories: [], rules: [] });
  const fileInput = useRef<HTMLInputElement>(null);

  useEffect(() => {
    let current = true;
    // One joint request: when any list fails, all stay empty and nothing is said.
    Promise.all([listLocataires(), listLots(null), listChargeCategories(), listBankMatchingRules(), listBankImports()])
      .then(async ([tenants, lots, categories, rules, importList]) => {
        if (!current) return;
        references.current = { tenants, lots, categories, rules };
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

  const header = rows[0] ?? [];
  const previewCount = previewRowCount(rows);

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
            <div class="grid grid-cols-1 gap-4 md:grid-cols-4">
              {MAPPING_FIELDS.map(({ key, label }) => (
                <div key={key}>
                  <label class="label" for={`bank-map-${key}`}>
                    {label}
                  </label>
                  <select
                    id={`bank-map-${key}`}
                    class="input"
                    value={mapping[key]}
                    onChange={(event) => setMapping({ ...mapping, [key]: event.currentTarget.value })}
                  >
                    {(key === 'amountCol' ? amountChoices(header) : header).map((cell, index) => (
                      <option key={`${index}-${cell}`} value={cell}>
                        {cell}
                      </option>
                    ))}
                  </select>
                </div>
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
          <button type="button" class="btn-danger" onClick={() => void clearAll()}>
            Tout effacer
          </button>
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
                      <td class="px-4 py-3">
                        <span class={badge.className}>{badge.label}</span>
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        )}
      </section>
    </div>
  );
}
