import { useEffect, useMemo, useState } from 'preact/hooks';
import { listQuittances, type Quittance } from '../../../api';
import { useFailureNotice } from '../../../shell/notifications';
import { useLatest } from '../../../shell/useLatest';
import { formatEventTime, historyEvents } from './recordsModel';
import { DashedNotice, SummaryCard } from './tabParts';
import type { TenantTabProps } from './tabProps';

/** A time line of the tenant's payments (the page's months), receipt generations and sendings, newest first. */
export function HistoryTab({ tenant, detail, detailLoading }: TenantTabProps) {
  const fail = useFailureNotice('bare');
  // Null until listed, and after a failed list: the time line then stays empty.
  const [receipts, setReceipts] = useState<Quittance[] | null>(null);
  const [receiptsLoading, setReceiptsLoading] = useState(false);

  const loads = useLatest();
  useEffect(() => {
    setReceiptsLoading(true);
    void loads
      .run(() => listQuittances(tenant.id, null))
      .then((answer) => {
        if (answer.kind === 'overtaken') return;
        if (answer.kind === 'value') setReceipts(answer.value);
        else {
          setReceipts(null);
          fail(answer.reason);
        }
        setReceiptsLoading(false);
      });
  }, [tenant.id, fail, loads]);

  const history = detail.history;
  const events = useMemo(() => (history && receipts ? historyEvents(history, receipts) : []), [history, receipts]);
  const loading = detailLoading || receiptsLoading;

  if (loading) return <p class="text-sm text-gray-500">Chargement de l'historique...</p>;
  if (events.length === 0) return <DashedNotice>Aucun événement disponible pour ce locataire.</DashedNotice>;
  const payments = events.filter((e) => e.tag === 'Paiement').length;
  return (
    <div class="space-y-4" data-testid="tab-historique">
      <div class="grid grid-cols-3 gap-3">
        <SummaryCard label="Événements">{events.length}</SummaryCard>
        <SummaryCard label="Paiements">{payments}</SummaryCard>
        <SummaryCard label="Quittances">{events.length - payments}</SummaryCard>
      </div>
      <ul class="max-h-[480px] space-y-2 overflow-y-auto pr-1">
        {events.map((event) => (
          <li key={event.id} class="rounded-lg border border-gray-100 bg-white p-3 shadow-xs" data-event-id={event.id}>
            <div class="flex items-start justify-between gap-3">
              <span class="text-sm font-semibold text-gray-900">{event.title}</span>
              <span class="badge bg-gray-100 text-gray-600">{event.tag}</span>
            </div>
            <div class="mt-1 text-xs text-gray-500">{formatEventTime(event.time)}</div>
            <div class="mt-1 text-sm text-gray-700">{event.detail}</div>
          </li>
        ))}
      </ul>
    </div>
  );
}
