import { useCallback, useEffect, useState } from 'preact/hooks';
import { archiveQuittance, generateQuittance, listQuittances, sendQuittanceEmail, type Quittance } from '../../../api';
import { EMPTY, formatDate } from '../../../shell/format';
import { stickyEndCell } from '../../../shell/listCard';
import { useFailureNotice, useNotification } from '../../../shell/notifications';
import { useLatest } from '../../../shell/useLatest';
import { receiptStateTone } from './recordsModel';
import { ReceiptFileLink } from './tabParts';
import type { TenantTabProps } from './tabProps';

/** The tenant's receipts with regeneration, sending and archiving; the commands decide what is allowed. */
export function ReceiptsTab({ tenant }: TenantTabProps) {
  const notify = useNotification();
  const fail = useFailureNotice('bare');
  const [receipts, setReceipts] = useState<Quittance[]>([]);
  const [loading, setLoading] = useState(false);
  const [busyId, setBusyId] = useState<number | null>(null);
  // The receipt being e-mailed: the sending waits on the mail server.
  const [sendingId, setSendingId] = useState<number | null>(null);
  // Only the answer to the latest list request is kept, and none once the tab is gone.
  const loads = useLatest();

  const load = useCallback(async () => {
    setLoading(true);
    const answer = await loads.run(() => listQuittances(tenant.id, null));
    if (answer.kind === 'overtaken') return;
    if (answer.kind === 'value') setReceipts(answer.value);
    else fail(answer.reason);
    setLoading(false);
  }, [tenant.id, fail, loads]);

  useEffect(() => {
    void load();
  }, [load]);

  const act = async (receipt: Quittance, run: () => Promise<unknown>, success: string) => {
    setBusyId(receipt.id);
    try {
      await run();
      notify.success(success);
      await load();
    } catch (e) {
      fail(e);
    } finally {
      setBusyId(null);
    }
  };

  if (loading) return <p class="text-sm text-gray-500">Chargement…</p>;
  if (receipts.length === 0) {
    return (
      <p class="text-sm text-gray-500" data-testid="tab-quittances">
        Aucune quittance générée pour ce locataire.
      </p>
    );
  }
  return (
    <div class="overflow-x-auto rounded-lg border border-gray-100" data-testid="tab-quittances">
      <table class="tenant-detail-table w-full text-sm">
        <thead>
          <tr class="table-header">
            <th class="px-1.5 py-2">Mois</th>
            <th class="px-1.5 py-2">État</th>
            <th class="px-1.5 py-2">Générée</th>
            <th class="px-1.5 py-2">Envoyée</th>
            <th class="px-1.5 py-2">Archivée</th>
            <th class={`${stickyEndCell} px-1.5 py-2`}>Actions</th>
          </tr>
        </thead>
        <tbody>
          {receipts.map((q) => {
            const busy = busyId === q.id;
            return (
              <tr key={q.id} class="table-row bg-white hover:bg-gray-50" data-quittance-id={q.id}>
                <td class="px-1.5 py-2 font-medium text-gray-900">{q.mois}</td>
                <td class="px-1.5 py-2">
                  <span class={`badge ${receiptStateTone(q.etat_label)}`}>{q.etat_label}</span>
                </td>
                <td class="px-1.5 py-2">{formatDate(q.date_gen)}</td>
                <td class="px-1.5 py-2">{formatDate(q.date_envoi)}</td>
                <td class="px-1.5 py-2">{formatDate(q.date_archivage)}</td>
                <td class={`${stickyEndCell} px-1.5 py-2`}>
                  <div class="flex items-center gap-1">
                    {q.pdf_path ? (
                      <ReceiptFileLink path={q.pdf_path} extraClass="mr-1 text-xs" />
                    ) : (
                      <span class="mr-1 text-gray-400">{EMPTY}</span>
                    )}
                    <button
                      type="button"
                      class="btn-secondary btn-sm"
                      disabled={busy}
                      onClick={() =>
                        void act(q, () => generateQuittance(q.locataire_id, q.mois), 'Quittance régénérée')
                      }
                    >
                      Régénérer
                    </button>
                    <button
                      type="button"
                      class="btn-success btn-sm"
                      disabled={busy}
                      onClick={() => {
                        setSendingId(q.id);
                        void act(q, () => sendQuittanceEmail(q.id), 'Quittance envoyée').finally(() => {
                          setSendingId(null);
                        });
                      }}
                    >
                      {busy && sendingId === q.id ? 'Envoi en cours…' : 'Envoyer'}
                    </button>
                    <button
                      type="button"
                      class="btn-secondary btn-sm"
                      disabled={busy || q.etat_label === 'Archivée'}
                      onClick={() => void act(q, () => archiveQuittance(q.id), 'Quittance archivée')}
                    >
                      Archiver
                    </button>
                  </div>
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}
