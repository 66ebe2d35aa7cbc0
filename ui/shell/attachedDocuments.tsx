// What the pages that attach documents to a record share: the add form with its file
// picker, the chip that tells how near a document's expiry is, and the list of the documents.
import { useState } from 'preact/hooks';
import { selectFile } from '../api/pickers';
import type { DocumentExpiry } from '../api/documents';
import { DateField } from './dateFields';
import { EmptyState, emptyStatePresets } from './EmptyState';
import { AmountForm } from './fields';
import { formatDate } from './format';
import { useFailureNotice, useNotification } from './notifications';
import { openPath } from './opener';

/** The last segment of a chosen file's path, backslashes read as slashes. */
export function fileNameOf(path: string): string {
  const normalized = path.replace(/\\/g, '/');
  return normalized.slice(normalized.lastIndexOf('/') + 1);
}

/** The name field after a file was chosen: the file's name, unless a name that is not blank was typed. */
export function nameAfterPick(typed: string, path: string): string {
  return typed.trim() === '' ? fileNameOf(path) : typed;
}

export type ExpiryState = 'expired' | 'soon' | 'valid' | 'none';

export function expiryState(doc: Pick<DocumentExpiry, 'expiration_date' | 'is_expired' | 'expires_soon'>): ExpiryState {
  if (doc.is_expired) return 'expired';
  if (doc.expires_soon) return 'soon';
  return doc.expiration_date ? 'valid' : 'none';
}

const chipLook: Record<ExpiryState, [string, string]> = {
  expired: ['Expiré', 'bg-red-100 text-red-700'],
  soon: ['Expire bientôt', 'bg-orange-100 text-orange-700'],
  valid: ['Valide', 'bg-green-100 text-green-700'],
  none: ['—', 'bg-gray-100 text-gray-500'],
};

/** "Expiré", "Expire bientôt", "Valide", or with `showNone` a grey "—" for a document without expiry. */
export function ExpiryChip({ doc, showNone = false }: { doc: Parameters<typeof expiryState>[0]; showNone?: boolean }) {
  const state = expiryState(doc);
  if (state === 'none' && !showNone) return null;
  const [label, look] = chipLook[state];
  return (
    <span class={`badge ml-2 ${look}`} data-expiry={state}>
      {label}
    </span>
  );
}

export interface DocumentDraft {
  documentType: string;
  sourceFilePath: string;
  originalFilename: string;
  expirationDate: string;
  comment: string;
}

export function emptyDocumentDraft(documentType: string): DocumentDraft {
  return { documentType, sourceFilePath: '', originalFilename: '', expirationDate: '', comment: '' };
}

/** An optional text as the document commands take it: empty is null. */
const orNull = (text: string): string | null => (text === '' ? null : text);

/**
 * The form that attaches a file: its type, the chosen file ("Parcourir..."), a name, an expiry
 * and a comment. `onAdd` runs the command and answers whether it succeeded; the form then returns
 * to its defaults.
 */
export function DocumentAddForm(props: {
  types: readonly string[];
  submitLabel: string;
  /** "row": the five fields side by side; else two columns on a grey panel. */
  layout?: 'row' | 'panel';
  onAdd: (draft: DocumentDraft) => Promise<boolean>;
}) {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [draft, setDraft] = useState(() => emptyDocumentDraft(props.types[0]));
  const [adding, setAdding] = useState(false);
  const set = <K extends keyof DocumentDraft>(key: K, value: DocumentDraft[K]) =>
    setDraft((d) => ({ ...d, [key]: value }));

  const browse = async () => {
    try {
      const path = await selectFile();
      if (!path) return;
      setDraft((d) => ({ ...d, sourceFilePath: path, originalFilename: nameAfterPick(d.originalFilename, path) }));
    } catch (e) {
      fail(e);
    }
  };

  const submit = async () => {
    if (draft.sourceFilePath.trim() === '') {
      notify.error('Validation', 'Le chemin du fichier est obligatoire.');
      return;
    }
    setAdding(true);
    try {
      if (await props.onAdd(draft)) setDraft(emptyDocumentDraft(props.types[0]));
    } finally {
      setAdding(false);
    }
  };

  const row = props.layout === 'row';
  return (
    <AmountForm
      testId="document-add-form"
      class={
        row
          ? 'grid grid-cols-1 items-end gap-3 md:grid-cols-6'
          : 'grid grid-cols-1 gap-3 rounded-lg bg-gray-50 p-4 md:grid-cols-2'
      }
      onSubmit={() => void submit()}
    >
      <label class="block">
        <span class="label">Type</span>
        <select
          class="input"
          name="documentType"
          value={draft.documentType}
          onChange={(e) => set('documentType', e.currentTarget.value)}
        >
          {props.types.map((t) => (
            <option key={t} value={t}>
              {t}
            </option>
          ))}
        </select>
      </label>
      {/* In a row, the chosen path takes two columns. The path can be typed: the browser has no file dialog. */}
      <label class={row ? 'block md:col-span-2' : 'block'}>
        <span class="label">Chemin fichier *</span>
        <div class="flex gap-2">
          <input
            class="input min-w-0"
            name="sourceFilePath"
            placeholder="Aucun fichier sélectionné"
            value={draft.sourceFilePath}
            onInput={(e) => set('sourceFilePath', e.currentTarget.value)}
          />
          <button type="button" class="btn-secondary whitespace-nowrap" onClick={() => void browse()}>
            Parcourir...
          </button>
        </div>
      </label>
      <label class="block">
        <span class="label">Nom original</span>
        <input
          class="input"
          name="originalFilename"
          value={draft.originalFilename}
          onInput={(e) => set('originalFilename', e.currentTarget.value)}
        />
      </label>
      <DateField
        label="Expiration"
        name="expirationDate"
        value={orNull(draft.expirationDate)}
        onChange={(day) => set('expirationDate', day ?? '')}
      />
      <label class="block">
        <span class="label">Commentaire</span>
        <input
          class="input"
          name="comment"
          value={draft.comment}
          onInput={(e) => set('comment', e.currentTarget.value)}
        />
      </label>
      <div class={row ? 'md:col-span-6' : 'flex items-end'}>
        <button type="submit" class="btn-primary" disabled={adding}>
          {adding ? 'Ajout...' : props.submitLabel}
        </button>
      </div>
    </AmountForm>
  );
}

/** A document attached to a record, as its list shows it. */
export interface AttachedDocument extends DocumentExpiry {
  id: number;
  document_type: string;
  file_path: string;
  original_filename: string;
}

/** What the add commands take after the record's id; an emptied optional text is null. */
export type AttachedDocumentFields = [
  documentType: string,
  sourceFilePath: string,
  originalFilename: string | null,
  expirationDate: string | null,
  comment: string | null,
];

export interface AttachedDocumentsProps<D extends AttachedDocument> {
  documents: readonly D[];
  /** While true, "Chargement..." shows in place of the list. */
  loading?: boolean;
  types: readonly string[];
  submitLabel: string;
  /** The add form's layout; the list stands a little closer under the row. */
  layout?: 'row' | 'panel';
  emptyDescription: string;
  testId: string;
  /** With it, an "Ajouté le" column says when each document was added. */
  uploadTime?: (doc: D) => string;
  /** A grey "—" chip for a document without expiry. */
  showNoExpiry?: boolean;
  addDocument: (...fields: AttachedDocumentFields) => Promise<unknown>;
  deleteDocument: (id: number) => Promise<unknown>;
  /** Reads the documents again, after one was added or deleted. */
  reload: () => Promise<void>;
}

/** The add form, then the record's documents with "Ouvrir" and "Supprimer", or an empty state. */
export function AttachedDocuments<D extends AttachedDocument>(props: AttachedDocumentsProps<D>) {
  const notify = useNotification();
  const fail = useFailureNotice();

  const add = async (draft: DocumentDraft) => {
    try {
      await props.addDocument(
        draft.documentType,
        draft.sourceFilePath.trim(),
        orNull(draft.originalFilename),
        orNull(draft.expirationDate),
        orNull(draft.comment),
      );
    } catch (e) {
      fail(e);
      return false;
    }
    notify.success('Document ajouté');
    await props.reload();
    return true;
  };

  const open = (doc: D) => openPath(doc.file_path).catch(fail);
  const remove = async (doc: D) => {
    if (!window.confirm('Supprimer ce document ?')) return;
    try {
      await props.deleteDocument(doc.id);
    } catch (e) {
      fail(e);
      return;
    }
    notify.success('Document supprimé');
    await props.reload();
  };

  const { documents, uploadTime } = props;
  return (
    <>
      <DocumentAddForm types={props.types} submitLabel={props.submitLabel} layout={props.layout} onAdd={add} />
      <div class={props.layout === 'row' ? 'mt-4' : 'mt-5'}>
        {props.loading ? (
          <p class="text-sm text-gray-500">Chargement...</p>
        ) : documents.length === 0 ? (
          <EmptyState
            {...emptyStatePresets.documents}
            title="Aucun document rattaché"
            description={props.emptyDescription}
          />
        ) : (
          <table class="w-full text-sm" data-testid={props.testId}>
            <thead>
              <tr class="table-header">
                <th class="px-3 py-2">Type</th>
                <th class="px-3 py-2">Fichier</th>
                {uploadTime ? <th class="px-3 py-2">Ajouté le</th> : null}
                <th class="px-3 py-2">Expiration</th>
                <th class="px-3 py-2">Commentaire</th>
                <th class="px-3 py-2" />
              </tr>
            </thead>
            <tbody>
              {documents.map((doc) => (
                <tr key={doc.id} class="table-row" data-document-id={doc.id}>
                  <td class="px-3 py-2">{doc.document_type}</td>
                  <td class="px-3 py-2 break-all">{doc.original_filename || doc.file_path}</td>
                  {uploadTime ? <td class="px-3 py-2 whitespace-nowrap">{uploadTime(doc)}</td> : null}
                  <td class="px-3 py-2 whitespace-nowrap">
                    {formatDate(doc.expiration_date)}
                    <ExpiryChip doc={doc} showNone={props.showNoExpiry} />
                  </td>
                  <td class="px-3 py-2">{doc.comment || '—'}</td>
                  <td class="px-3 py-2 text-right whitespace-nowrap">
                    <button type="button" class="btn-secondary btn-sm mr-1" onClick={() => void open(doc)}>
                      Ouvrir
                    </button>
                    <button type="button" class="btn-danger btn-sm" onClick={() => void remove(doc)}>
                      Supprimer
                    </button>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </div>
    </>
  );
}
