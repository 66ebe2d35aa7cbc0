import { useCallback, useEffect, useState } from 'preact/hooks';
import { getAuditLog, type AuditLogPage } from '../../api';
import { formatDateTime, orDash } from '../../shell/format';
import { useFailureNotice } from '../../shell/notifications';
import { actionBadge, AUDIT_PAGE_SIZE, AUDIT_TYPES, countText, designation, pageCount, typeLabel } from './auditModel';
import { PageFrame } from '../../shell/PageFrame';
import { useLatest } from '../../shell/useLatest';

/** The audit journal of the active owner, 50 entries a page, filtered by type. */
export function AuditJournalPage() {
  const fail = useFailureNotice();
  const [data, setData] = useState<AuditLogPage>({ entries: [], total: 0 });
  const [page, setPage] = useState(0);
  const [filter, setFilter] = useState('');
  const [loading, setLoading] = useState(false);

  // Only the page of entries asked last is shown.
  const loads = useLatest();

  const load = useCallback(async () => {
    setLoading(true);
    const answer = await loads.run(() =>
      getAuditLog({
        limit: AUDIT_PAGE_SIZE,
        offset: page * AUDIT_PAGE_SIZE,
        entityType: filter === '' ? null : filter,
      }),
    );
    if (answer.kind === 'overtaken') return;
    if (answer.kind === 'value') setData(answer.value);
    else fail(answer.reason);
    setLoading(false);
  }, [fail, page, filter, loads]);

  useEffect(() => {
    void load();
  }, [load]);

  const pages = pageCount(data.total);

  return (
    <PageFrame>
      <div class="flex flex-wrap items-center gap-3">
        <span class="text-sm text-gray-600" data-testid="audit-count">
          {countText(data.total)}
        </span>
        <select
          class="input w-44"
          aria-label="Type"
          value={filter}
          onChange={(event) => {
            setFilter(event.currentTarget.value);
            setPage(0);
          }}
        >
          <option value="">Tous les types</option>
          {AUDIT_TYPES.map((t) => (
            <option key={t.value} value={t.value}>
              {t.label}
            </option>
          ))}
        </select>
        <button type="button" class="btn-secondary btn-sm" disabled={loading} onClick={() => void load()}>
          Actualiser
        </button>
      </div>

      <div class="card overflow-x-auto p-0">
        <table class="w-full text-sm" data-testid="audit-table">
          <thead>
            <tr class="table-header">
              <th class="px-4 py-3">Date</th>
              <th class="px-4 py-3">Action</th>
              <th class="px-4 py-3">Type</th>
              <th class="px-4 py-3">Désignation</th>
              <th class="px-4 py-3">Détails</th>
            </tr>
          </thead>
          <tbody>
            {loading ? (
              <tr>
                <td colSpan={5} class="px-4 py-8 text-center text-gray-400">
                  Chargement…
                </td>
              </tr>
            ) : data.entries.length === 0 ? (
              <tr>
                <td colSpan={5} class="px-4 py-8 text-center text-gray-400">
                  Aucune entrée dans le journal
                </td>
              </tr>
            ) : (
              data.entries.map((entry) => {
                const badge = actionBadge(entry.action);
                return (
                  <tr key={entry.id} class="border-t border-gray-100 hover:bg-gray-50" data-audit-id={entry.id}>
                    <td class="px-4 py-3 whitespace-nowrap text-gray-700">{formatDateTime(entry.timestamp)}</td>
                    <td class="px-4 py-3">
                      <span class={`rounded-full px-2 py-0.5 text-xs font-medium ${badge.colour}`}>{badge.label}</span>
                    </td>
                    <td class="px-4 py-3 text-gray-700">{typeLabel(entry.entity_type)}</td>
                    <td class="px-4 py-3 font-medium text-gray-900">{designation(entry)}</td>
                    <td class="px-4 py-3 text-gray-600">{orDash(entry.details)}</td>
                  </tr>
                );
              })
            )}
          </tbody>
        </table>
      </div>

      {pages > 1 ? (
        <div class="flex items-center justify-center gap-3" data-testid="audit-paging">
          <button
            type="button"
            class="btn-secondary btn-sm"
            disabled={page === 0}
            onClick={() => setPage((p) => Math.max(0, p - 1))}
          >
            ← Précédent
          </button>
          <span class="text-sm text-gray-600">
            Page {page + 1} / {pages}
          </span>
          <button
            type="button"
            class="btn-secondary btn-sm"
            disabled={page >= pages - 1}
            onClick={() => setPage((p) => Math.min(pages - 1, p + 1))}
          >
            Suivant →
          </button>
        </div>
      ) : null}
    </PageFrame>
  );
}
