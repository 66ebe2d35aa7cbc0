import { Upload } from 'lucide-preact';
import { useMemo, useRef, useState } from 'preact/hooks';
import { SelectField } from '../../shell/fields';
import { useNotification } from '../../shell/notifications';
import { formatCents, sameChoice } from './bankModel';
import {
  amountChoices,
  type ColumnMapping,
  leftOutTexts,
  MAX_STATEMENT_BYTES,
  type NormalisedStatement,
  normaliseStatement,
  previewRowCount,
  readStatementFile,
  referenceChoices,
  skippedLinesText,
  type StatementFormat,
  summariseStatement,
  TOO_LARGE_TEXT,
} from './statementReaders';

const MAPPING_FIELDS: { key: keyof ColumnMapping; label: string }[] = [
  { key: 'dateCol', label: 'Date' },
  { key: 'labelCol', label: 'Libelle' },
  { key: 'refCol', label: 'Reference' },
  { key: 'amountCol', label: 'Montant' },
];

export interface BankImportSectionProps {
  importing: boolean;
  /** Stores the normalised statement under the account; answers whether it went through. */
  onImport: (accountLabel: string, statement: NormalisedStatement) => Promise<boolean>;
}

/** "Import bancaire": the file read, its columns chosen and previewed, then stored as a normalised statement. */
export function BankImportSection({ importing, onImport }: BankImportSectionProps) {
  const notify = useNotification();
  const [accountLabel, setAccountLabel] = useState('Compte principal');
  const [format, setFormat] = useState<StatementFormat | null>(null);
  const [rows, setRows] = useState<string[][]>([]);
  const [mapping, setMapping] = useState<ColumnMapping | null>(null);
  const [fileName, setFileName] = useState('');
  const [skippedLines, setSkippedLines] = useState(0);
  const fileInput = useRef<HTMLInputElement>(null);

  const normalised = useMemo(
    () => (mapping ? normaliseStatement(rows, mapping) : { text: '', lineRows: [], leftOut: [] }),
    [rows, mapping],
  );
  const statement = normalised.text;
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
    await onImport(accountLabel, normalised);
  };

  const header = rows[0] ?? [];
  const previewCount = previewRowCount(rows);
  const skippedText = skippedLinesText(skippedLines);
  const leftOut = leftOutTexts(normalised.leftOut);
  const mappingChoices = (key: keyof ColumnMapping) =>
    key === 'amountCol' ? amountChoices(header) : key === 'refCol' ? referenceChoices(header) : header;

  return (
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
          <p class="text-sm text-gray-500">Previsualisation sur {previewCount} ligne(s) avec mapping configurable.</p>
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
          {leftOut.length > 0 ? (
            <ul
              class="max-h-40 space-y-1 overflow-y-auto rounded-lg border border-amber-200 bg-amber-50 p-3 text-sm text-amber-800"
              data-testid="bank-left-out"
            >
              {leftOut.map((text) => (
                <li key={text}>{text}</li>
              ))}
            </ul>
          ) : null}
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
  );
}
