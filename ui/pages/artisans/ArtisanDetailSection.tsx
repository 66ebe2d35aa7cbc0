import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useState } from 'preact/hooks';
import {
  addContractorDocument,
  deleteContractorDocument,
  getContractorDetails,
  type ContractorDetails,
} from '../../api';
import { AttachedDocuments } from '../../shell/attachedDocuments';
import { formatEuroAmount } from '../../shell/format';
import { useFailureNotice } from '../../shell/notifications';
import { contractorDocumentTypes, formatDayDate } from './artisanModel';
import { useLatest } from '../../shell/useLatest';

export type DetailTab = 'stats' | 'documents' | 'interventions';

function Panel({ title, children }: { title: string; children: ComponentChildren }) {
  return (
    <section class="mt-5 rounded-lg border border-gray-100 p-4" data-panel={title}>
      <h4 class="mb-3 text-sm font-semibold text-gray-700">{title}</h4>
      {children}
    </section>
  );
}

function Figure({
  label,
  children,
  tone = 'text-gray-900',
}: {
  label: string;
  children: ComponentChildren;
  tone?: string;
}) {
  return (
    <div class="rounded-lg bg-gray-50 p-3" data-figure={label}>
      <div class={`text-lg font-semibold tabular-nums ${tone}`}>{children}</div>
      <div class="text-xs text-gray-500">{label}</div>
    </div>
  );
}

/** A contractor's figures, documents or interventions, from one load of its details. */
export function ArtisanDetailSection({ contractorId, activeTab }: { contractorId: number; activeTab: DetailTab }) {
  const fail = useFailureNotice();
  const [details, setDetails] = useState<ContractorDetails | null>(null);
  const [loading, setLoading] = useState(true);

  const loads = useLatest();

  const load = useCallback(async () => {
    setLoading(true);
    const answer = await loads.run(() => getContractorDetails(contractorId));
    if (answer.kind === 'overtaken') return;
    if (answer.kind === 'value') setDetails(answer.value);
    else fail(answer.reason);
    setLoading(false);
  }, [contractorId, fail, loads]);
  // Another contractor's details never show while this one's loads.
  useEffect(() => {
    setDetails((d) => (d && d.id === contractorId ? d : null));
    void load();
  }, [contractorId, load]);

  if (loading) return <p class="mt-5 text-sm text-gray-500">Chargement des statistiques...</p>;
  if (!details) return <p class="mt-5 text-sm text-gray-500">Détail indisponible.</p>;

  if (activeTab === 'stats') {
    const s = details.stats;
    return (
      <Panel title="Statistiques d'activité">
        <div class="grid grid-cols-2 gap-3" data-testid="artisan-stats">
          <Figure label="Nombre de chantiers">{s?.total_jobs ?? 0}</Figure>
          <Figure label="Chantiers terminés">{s?.completed_jobs ?? 0}</Figure>
          <Figure label="Montant total prévu">{formatEuroAmount(s?.total_planned_cost ?? 0)}</Figure>
          <Figure label="Montant total réel">{formatEuroAmount(s?.total_actual_cost ?? 0)}</Figure>
          <Figure label="Dernière intervention">{formatDayDate(s?.last_intervention_date)}</Figure>
          <Figure label="Coût moyen chantier terminé">{formatEuroAmount(s?.average_cost ?? 0)}</Figure>
          <Figure label="Documents expirés" tone="text-red-600">
            {details.documents_expired ?? 0}
          </Figure>
          <Figure label="À renouveler" tone="text-orange-600">
            {details.documents_to_renew ?? 0}
          </Figure>
        </div>
      </Panel>
    );
  }

  if (activeTab === 'interventions') {
    return (
      <Panel title="Historique des interventions">
        {details.interventions.length === 0 ? (
          <p class="text-sm text-gray-500">Aucune intervention enregistrée.</p>
        ) : (
          <table class="w-full text-sm" data-testid="artisan-interventions">
            <thead>
              <tr class="table-header">
                <th class="px-3 py-2">Chantier</th>
                <th class="px-3 py-2">Date</th>
                <th class="px-3 py-2">Statut</th>
                <th class="px-3 py-2 text-right">Coût prévu</th>
                <th class="px-3 py-2 text-right">Coût réel</th>
              </tr>
            </thead>
            <tbody>
              {details.interventions.map((i) => (
                <tr key={i.work_id} class="table-row" data-work-id={i.work_id}>
                  <td class="px-3 py-2">{i.titre}</td>
                  <td class="px-3 py-2 whitespace-nowrap">{formatDayDate(i.date)}</td>
                  <td class="px-3 py-2">{i.statut}</td>
                  <td class="px-3 py-2 text-right whitespace-nowrap tabular-nums">{formatEuroAmount(i.cout_prevu)}</td>
                  <td class="px-3 py-2 text-right whitespace-nowrap tabular-nums">{formatEuroAmount(i.cout_reel)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </Panel>
    );
  }

  return (
    <Panel title="Documents">
      <AttachedDocuments
        documents={details.documents}
        types={contractorDocumentTypes}
        submitLabel="Ajouter"
        layout="row"
        emptyDescription="Ajoutez les pièces administratives de cet artisan."
        testId="artisan-documents"
        addDocument={(...fields) => addContractorDocument(details.id, ...fields)}
        deleteDocument={deleteContractorDocument}
        reload={load}
      />
    </Panel>
  );
}
