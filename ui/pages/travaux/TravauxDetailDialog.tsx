import type { ComponentChildren } from 'preact';
import { useCallback, useEffect, useState } from 'preact/hooks';
import { getWorkDetails, saveTravaux, type WorkDetails } from '../../api';
import { Dialog } from '../../shell/Dialog';
import { formatEuroAmount, formatSignedEuro } from '../../shell/format';
import { errorText, useFailureNotice, useNotification } from '../../shell/notifications';
import { openPath } from '../../shell/opener';
import { OverdueChip, PriorityBadge, StatusBadge } from './badges';
import { formFromWork, formatVariancePercent, formatWorkDate, signedTone, travauxStatusOptions } from './worksModel';
import { useLatest } from '../../shell/useLatest';

function Tile({
  label,
  children,
  tone = 'text-gray-900',
}: {
  label: string;
  children: ComponentChildren;
  tone?: string;
}) {
  return (
    <div class="rounded-lg border border-gray-100 bg-gray-50 p-3" data-tile={label}>
      <div class="text-xs text-gray-500">{label}</div>
      <div class={`mt-1 text-lg font-semibold tabular-nums ${tone}`}>{children}</div>
    </div>
  );
}

function Line({ label, children }: { label: string; children: ComponentChildren }) {
  return (
    <div class="flex justify-between gap-3 py-1 text-sm" data-line={label}>
      <span class="text-gray-500">{label}</span>
      <span class="text-right font-medium text-gray-900">{children}</span>
    </div>
  );
}

/**
 * The detail of one work: its figures, schedule, contractor and documents, with a status
 * choice that saves at once. `onChanged` reloads the page after a status change.
 */
export function TravauxDetailDialog(props: {
  workId: number;
  onClose: () => void;
  onChanged: () => void;
  onDocuments: (work: { id: number; titre: string }) => void;
  onEdit: (work: WorkDetails) => void;
}) {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [details, setDetails] = useState<WorkDetails | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const [changing, setChanging] = useState(false);

  const loads = useLatest();

  const load = useCallback(async () => {
    const answer = await loads.run(() => getWorkDetails(props.workId));
    if (answer.kind === 'value') {
      setDetails(answer.value);
      setFailure(null);
    } else if (answer.kind === 'failure') {
      const text = errorText(answer.reason);
      notify.error('Erreur', text);
      setFailure(text);
    }
  }, [props.workId, notify, loads]);
  useEffect(() => {
    setDetails(null);
    setFailure(null);
    void load();
  }, [load]);

  // The same dialog while the work loads, so that it keeps the focus and the opener through the load.
  if (!details) {
    return (
      <Dialog title="Détail chantier" onClose={props.onClose} wide testId="travaux-detail">
        {failure === null ? (
          <p class="text-sm text-gray-600">Chargement du chantier...</p>
        ) : (
          <div class="text-sm" data-testid="travaux-detail-failure">
            <p class="text-red-600">{failure}</p>
          </div>
        )}
      </Dialog>
    );
  }

  const changeStatus = async (statut: string) => {
    setChanging(true);
    try {
      // The status alone changes: the costs go as they are.
      await saveTravaux({ ...formFromWork(details), statut });
      await load();
      props.onChanged();
      notify.success('Statut mis à jour');
    } catch (e) {
      fail(e);
    } finally {
      setChanging(false);
    }
  };
  const open = (path: string) => openPath(path).catch(fail);
  const text = (value: string) => (value === '' ? '—' : value);
  const rating = details.artisan_rating;

  return (
    <Dialog title={`Détail chantier: ${details.titre}`} onClose={props.onClose} wide testId="travaux-detail">
      <div class="mb-4 flex flex-wrap items-center gap-2">
        <span class="badge bg-gray-100 text-gray-700">{text(details.categorie)}</span>
        <PriorityBadge code={details.priority} />
        <StatusBadge code={details.statut} />
        {details.is_overdue ? <OverdueChip /> : null}
      </div>
      <div class="mb-4 grid grid-cols-2 gap-3 md:grid-cols-5">
        <Tile label="Budget prévu">{formatEuroAmount(details.cout_prevu)}</Tile>
        <Tile label="Budget réel">{formatEuroAmount(details.cout_reel)}</Tile>
        <Tile label="Écart" tone={signedTone(details.budget_variance_amount)}>
          {formatSignedEuro(details.budget_variance_amount)}
        </Tile>
        <Tile label="Écart %">{formatVariancePercent(details.budget_variance_percent)}</Tile>
        <Tile label="Documents">{details.documents_count}</Tile>
      </div>
      <div class="mb-4 grid grid-cols-1 gap-4 md:grid-cols-2">
        <div class="rounded-lg border border-gray-100 p-4">
          <h3 class="mb-1 text-sm font-semibold text-gray-700">Description</h3>
          <p class="mb-3 text-sm whitespace-pre-wrap text-gray-700">{text(details.description)}</p>
          <h3 class="mb-1 text-sm font-semibold text-gray-700">Notes internes</h3>
          <p class="text-sm whitespace-pre-wrap text-gray-700">{text(details.notes)}</p>
        </div>
        <div class="rounded-lg border border-gray-100 p-4">
          <Line label="Début:">{formatWorkDate(details.date_debut)}</Line>
          <Line label="Fin prévue:">{formatWorkDate(details.date_fin_prevue)}</Line>
          <Line label="Fin réelle:">{formatWorkDate(details.date_fin_reelle)}</Line>
          <Line label="Durée prévue:">{details.planned_duration_days ?? 0} jours</Line>
          <Line label="Retard:">{details.delay_days ?? 0} jours</Line>
          <Line label="Immeuble:">{details.immeuble_nom ?? '—'}</Line>
          <Line label="Lot:">{details.lot_ref ?? '—'}</Line>
        </div>
      </div>
      <div class="mb-4 grid grid-cols-1 gap-4 md:grid-cols-2">
        <div class="rounded-lg border border-gray-100 p-4 text-sm" data-testid="detail-artisan">
          <h3 class="mb-2 font-semibold text-gray-700">Artisan</h3>
          <p class="font-medium text-gray-900">{details.artisan_nom ?? '—'}</p>
          <p class="text-gray-600">{rating ? `Note: ${rating}/5` : 'Non noté'}</p>
          <p class="text-gray-600">Téléphone: {details.artisan_telephone || '—'}</p>
          <p class="text-gray-600">Email: {details.artisan_email || '—'}</p>
        </div>
        <div class="rounded-lg border border-gray-100 p-4 text-sm" data-testid="detail-documents">
          <h3 class="mb-2 font-semibold text-gray-700">Documents</h3>
          {details.documents.length === 0 ? (
            <p class="text-gray-500">Aucun document.</p>
          ) : (
            details.documents.map((doc) => (
              <div key={doc.id} class="flex items-center justify-between gap-2 py-1" data-document-id={doc.id}>
                <span class="break-all">{doc.original_filename || doc.file_path}</span>
                <button type="button" class="btn-secondary btn-sm" onClick={() => void open(doc.file_path)}>
                  Ouvrir
                </button>
              </div>
            ))
          )}
        </div>
      </div>
      <div class="flex flex-wrap items-center justify-end gap-2 border-t border-gray-100 pt-4">
        <select
          class="input w-40"
          name="detail_statut"
          aria-label="Statut"
          value={details.statut}
          disabled={changing}
          onChange={(e) => void changeStatus(e.currentTarget.value)}
        >
          {travauxStatusOptions.map((o) => (
            <option key={o.code} value={o.code}>
              {o.label}
            </option>
          ))}
        </select>
        <button
          type="button"
          class="btn-secondary"
          onClick={() => props.onDocuments({ id: details.id, titre: details.titre })}
        >
          Documents
        </button>
        <button type="button" class="btn-primary" onClick={() => props.onEdit(details)}>
          Modifier
        </button>
      </div>
    </Dialog>
  );
}
