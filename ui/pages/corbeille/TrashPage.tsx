import { listTrashEntries, purgeTrashEntry, restoreEntity } from '../../api';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { useLoaded } from '../../shell/useLoaded';
import { PageFrame } from '../../shell/PageFrame';

/** The trash: soft-deleted records, to restore or purge. */
export function TrashPage() {
  const notify = useNotification();
  const fail = useFailureNotice();

  const [entries, load] = useLoaded(listTrashEntries, []);

  const run = async (action: () => Promise<unknown>, done: string) => {
    try {
      await action();
      await load();
      notify.success(done);
    } catch (e) {
      fail(e);
    }
  };

  return (
    <PageFrame>
      <h2 class="text-lg font-semibold text-gray-800">Corbeille</h2>
      <div class="card overflow-x-auto p-0">
        <table class="w-full text-sm" data-testid="trash-table">
          <thead>
            <tr class="table-header">
              <th class="px-4 py-3">Type</th>
              <th class="px-4 py-3">ID</th>
              <th class="px-4 py-3">Supprimé le</th>
              <th class="px-4 py-3">Raison</th>
              <th class="px-4 py-3">Actions</th>
            </tr>
          </thead>
          <tbody>
            {entries.length === 0 ? (
              <tr>
                <td colSpan={5} class="px-4 py-8 text-center text-gray-400">
                  Corbeille vide
                </td>
              </tr>
            ) : (
              entries.map((entry) => (
                <tr key={entry.id} class="table-row" data-trash-id={entry.id}>
                  <td class="px-4 py-3">{entry.entity_type}</td>
                  <td class="px-4 py-3">{entry.entity_id}</td>
                  <td class="px-4 py-3">{entry.deleted_at}</td>
                  <td class="px-4 py-3">{entry.reason || '-'}</td>
                  <td class="px-4 py-3">
                    <div class="flex gap-2">
                      <button
                        type="button"
                        class="btn-secondary"
                        onClick={() => void run(() => restoreEntity(entry.id), 'Élément restauré.')}
                      >
                        Restaurer
                      </button>
                      <button
                        type="button"
                        class="btn-secondary"
                        onClick={() => void run(() => purgeTrashEntry(entry.id), 'Élément purgé.')}
                      >
                        Purger
                      </button>
                    </div>
                  </td>
                </tr>
              ))
            )}
          </tbody>
        </table>
      </div>
    </PageFrame>
  );
}
