import { useEffect, useState } from 'preact/hooks';
import { listQuittances, openPdf, type Quittance } from '../../../api';
import { formatDate } from '../../../shell/format';
import { useFailureNotice, useNotification } from '../../../shell/notifications';
import { openPath } from '../../../shell/opener';
import { useLatest } from '../../../shell/useLatest';
import { documentsOf } from './recordsModel';
import { DashedNotice, SummaryCard } from './tabParts';
import type { TenantTabProps } from './tabProps';

// This tab writes a missing value as a hyphen.
const dateOrHyphen = (text: string | null): string => (text ? formatDate(text) : '-');

/** The tenant's receipt PDFs as a document list. */
export function DocumentsTab({ tenant }: TenantTabProps) {
  const notify = useNotification();
  const fail = useFailureNotice('bare');
  const [documents, setDocuments] = useState<Quittance[]>([]);
  const [loading, setLoading] = useState(false);

  const loads = useLatest();
  useEffect(() => {
    setLoading(true);
    void loads
      .run(() => listQuittances(tenant.id, null))
      .then((answer) => {
        if (answer.kind === 'overtaken') return;
        if (answer.kind === 'value') setDocuments(documentsOf(answer.value));
        else fail(answer.reason);
        setLoading(false);
      });
  }, [tenant.id, fail, loads]);

  const open = async (receipt: Quittance) => {
    try {
      const path = await openPdf(receipt.id);
      if (!path) {
        notify.error('PDF introuvable');
        return;
      }
      await openPath(path);
    } catch (e) {
      fail(e);
    }
  };

  if (loading) return <p class="text-sm text-gray-500">Chargement des documents...</p>;
  if (documents.length === 0) return <DashedNotice>Aucun document disponible pour ce locataire.</DashedNotice>;
  return (
    <div class="space-y-4" data-testid="tab-documents">
      <div class="grid grid-cols-2 gap-3">
        <SummaryCard label="Documents">{documents.length}</SummaryCard>
        <SummaryCard label="Dernier ajout">{dateOrHyphen(documents[0].date_gen)}</SummaryCard>
      </div>
      <div class="overflow-x-auto rounded-lg border border-gray-100">
        <table class="tenant-detail-table w-full text-sm">
          <thead>
            <tr class="table-header">
              <th class="px-3 py-2">Type</th>
              <th class="px-3 py-2">Période</th>
              <th class="px-3 py-2">Généré le</th>
              <th class="px-3 py-2">État</th>
              <th class="px-3 py-2">Action</th>
            </tr>
          </thead>
          <tbody>
            {documents.map((q) => (
              <tr key={q.id} class="table-row" data-quittance-id={q.id}>
                <td class="px-3 py-2 font-medium text-gray-900">Quittance</td>
                <td class="px-3 py-2">{q.mois}</td>
                <td class="px-3 py-2">{dateOrHyphen(q.date_gen)}</td>
                <td class="px-3 py-2">{q.etat_label}</td>
                <td class="px-3 py-2">
                  <button type="button" class="btn-secondary btn-sm" onClick={() => void open(q)}>
                    Ouvrir
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </div>
  );
}
