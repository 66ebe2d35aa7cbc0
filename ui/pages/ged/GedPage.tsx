import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { listAllDocumentsGed, type GedDocument } from '../../api';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { formatDate } from '../../shell/format';
import type { DocumentsPageProps } from '../../shell/pageProps';
import { useListDetail, type ListDetailTexts } from '../../shell/useListDetail';
import {
  GED_DOCUMENT_TYPES,
  GED_SCOPES,
  HIGHLIGHT_MS,
  documentCountText,
  expiryBadge,
  gedRowTint,
  scopeChip,
  searchGedDocuments,
  type Tone,
} from './gedModel';
import { PageFrame } from '../../shell/PageFrame';

// The page lists only: it adds, edits and deletes nothing.
const NO_EDITS: ListDetailTexts = { created: '', updated: '', deleted: '', confirmDelete: '' };

const badgeTone: Record<Tone, string> = {
  red: 'bg-red-100 text-red-700',
  amber: 'bg-amber-100 text-amber-700',
  green: 'bg-green-100 text-green-700',
};

const COLUMNS = ['Portée', 'Entité', 'Type', 'Fichier', 'Ajouté le', 'Expiration', 'Commentaire'];

const orNull = (text: string) => (text === '' ? null : text);

/** Every document attached to the active owner's works and contractors, in one table. */
export function GedPage({ focusGedDocumentId, onFocusGedDocumentHandled }: DocumentsPageProps) {
  const [scope, setScope] = useState('');
  const [documentType, setDocumentType] = useState('');
  const [search, setSearch] = useState('');
  const [highlighted, setHighlighted] = useState<number | null>(null);
  const filters = useRef({ scope, documentType });
  filters.current = { scope, documentType };

  const list = useListDetail<GedDocument>({
    fetchRows: (focusId) => {
      if (focusId === null)
        return listAllDocumentsGed({
          scope: orNull(filters.current.scope),
          documentType: orNull(filters.current.documentType),
        });
      // A document asked for by another page is looked for among all of them.
      setScope('');
      setDocumentType('');
      setSearch('');
      return listAllDocumentsGed();
    },
    texts: NO_EDITS,
    focusId: focusGedDocumentId ? focusGedDocumentId : null,
    onFocusHandled: onFocusGedDocumentHandled,
    focusAlwaysLoads: true,
    onFocusLoaded: (rows, focusId) => {
      if (rows.some((d) => d.id === focusId)) setHighlighted(focusId);
    },
  });

  useEffect(() => {
    if (highlighted === null) return;
    const timer = setTimeout(() => setHighlighted(null), HIGHLIGHT_MS);
    return () => clearTimeout(timer);
  }, [highlighted]);

  const reloadWith = (nextScope: string, nextType: string) =>
    void list.reload(() => listAllDocumentsGed({ scope: orNull(nextScope), documentType: orNull(nextType) }));

  const shown = useMemo(() => searchGedDocuments(list.rows, search), [list.rows, search]);

  return (
    <PageFrame data-testid="ged-page">
      <div class="card flex flex-wrap items-center gap-3">
        <input
          class="input w-56"
          type="search"
          placeholder="Rechercher…"
          aria-label="Rechercher"
          value={search}
          onInput={(event) => setSearch(event.currentTarget.value)}
        />
        <select
          class="input w-60"
          aria-label="Portée"
          value={scope}
          onChange={(event) => {
            const next = event.currentTarget.value;
            setScope(next);
            reloadWith(next, documentType);
          }}
        >
          {GED_SCOPES.map((s) => (
            <option key={s.value} value={s.value}>
              {s.label}
            </option>
          ))}
        </select>
        <select
          class="input w-48"
          aria-label="Type de document"
          value={documentType}
          onChange={(event) => {
            const next = event.currentTarget.value;
            setDocumentType(next);
            reloadWith(scope, next);
          }}
        >
          <option value="">Tous les types</option>
          {GED_DOCUMENT_TYPES.map((t) => (
            <option key={t} value={t}>
              {t}
            </option>
          ))}
        </select>
        <span class="text-sm text-gray-600" data-testid="ged-count">
          {documentCountText(shown.length)}
        </span>
        <button
          type="button"
          class="btn-secondary ml-auto"
          disabled={list.loading}
          onClick={() => reloadWith(scope, documentType)}
        >
          Actualiser
        </button>
      </div>

      <div class="card overflow-x-auto p-0">
        <table class="w-full text-sm">
          <thead class="table-header">
            <tr>
              {COLUMNS.map((c) => (
                <th key={c} class="px-4 py-3">
                  {c}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {list.loading ? (
              <tr>
                <td colSpan={COLUMNS.length} class="px-4 py-6 text-center text-gray-500">
                  Chargement…
                </td>
              </tr>
            ) : shown.length === 0 ? (
              <tr>
                <td colSpan={COLUMNS.length}>
                  <EmptyState
                    {...emptyStatePresets.documents}
                    title="Aucun document trouvé"
                    description="Aucun document ne correspond aux filtres sélectionnés."
                  />
                </td>
              </tr>
            ) : (
              shown.map((d) => {
                const chip = scopeChip(d.scope);
                const badge = expiryBadge(d);
                const isHighlighted = highlighted !== null && d.id === highlighted;
                return (
                  <tr
                    key={`${d.scope}-${d.id}`}
                    class={`table-row ${gedRowTint(d, isHighlighted)}`}
                    data-testid="ged-row"
                    data-highlighted={isHighlighted ? 'true' : undefined}
                  >
                    <td class="px-4 py-3">
                      <span class={`badge ${chip.tone}`}>{chip.label}</span>
                    </td>
                    <td class="px-4 py-3 text-gray-900">{d.owner_label}</td>
                    <td class="px-4 py-3 text-gray-700">{d.document_type}</td>
                    <td class="px-4 py-3">
                      <span class="block max-w-[200px] truncate" title={d.original_filename}>
                        {d.original_filename}
                      </span>
                    </td>
                    <td class="px-4 py-3 whitespace-nowrap">{formatDate(d.uploaded_at)}</td>
                    <td class="px-4 py-3 whitespace-nowrap">
                      {formatDate(d.expiration_date)}
                      {badge ? <span class={`badge ml-2 ${badgeTone[badge.tone]}`}>{badge.label}</span> : null}
                    </td>
                    <td class="px-4 py-3 text-gray-600">{d.comment || '—'}</td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </div>
    </PageFrame>
  );
}
