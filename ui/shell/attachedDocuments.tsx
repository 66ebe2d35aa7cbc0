// What the pages that attach documents to a record share: the add form with its file
// picker, and the chip that tells how near a document's expiry is.
import { useState } from 'preact/hooks';
import { selectFile } from '../api/pickers';
import type { DocumentExpiry } from '../api/documents';
import { useFailureNotice, useNotification } from './notifications';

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
  return <span class={`badge ml-2 ${look}`} data-expiry={state}>{label}</span>;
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
export const orNull = (text: string): string | null => (text === '' ? null : text);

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
  const set = <K extends keyof DocumentDraft>(key: K, value: DocumentDraft[K]) => setDraft((d) => ({ ...d, [key]: value }));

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
    <form
      noValidate
      data-testid="document-add-form"
      class={row ? 'grid grid-cols-1 items-end gap-3 md:grid-cols-6' : 'grid grid-cols-1 gap-3 rounded-lg bg-gray-50 p-4 md:grid-cols-2'}
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <label class="block">
        <span class="label">Type</span>
        <select class="input" name="documentType" value={draft.documentType} onChange={(e) => set('documentType', e.currentTarget.value)}>
          {props.types.map((t) => (
            <option key={t} value={t}>
              {t}
            </option>
          ))}
        </select>
      </label>
      {/* In a row, the chosen path takes two columns. */}
      <label class={row ? 'block md:col-span-2' : 'block'}>
        <span class="label">Chemin fichier *</span>
        <div class="flex gap-2">
          <input class="input" name="sourceFilePath" readOnly placeholder="Aucun fichier sélectionné" value={draft.sourceFilePath} />
          <button type="button" class="btn-secondary whitespace-nowrap" onClick={() => void browse()}>
            Parcourir...
          </button>
        </div>
      </label>
      <label class="block">
        <span class="label">Nom original</span>
        <input class="input" name="originalFilename" value={draft.originalFilename} onInput={(e) => set('originalFilename', e.currentTarget.value)} />
      </label>
      <label class="block">
        <span class="label">Expiration</span>
        <input class="input" type="date" name="expirationDate" value={draft.expirationDate} onInput={(e) => set('expirationDate', e.currentTarget.value)} />
      </label>
      <label class="block">
        <span class="label">Commentaire</span>
        <input class="input" name="comment" value={draft.comment} onInput={(e) => set('comment', e.currentTarget.value)} />
      </label>
      <div class={row ? 'md:col-span-6' : 'flex items-end'}>
        <button type="submit" class="btn-primary" disabled={adding}>
          {adding ? 'Ajout...' : props.submitLabel}
        </button>
      </div>
    </form>
  );
}
