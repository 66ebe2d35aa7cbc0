import { useState } from 'preact/hooks';
import { generateDueReminders, listArrearsCases, sendArrearsReminderEmails, syncArrearsFromLoyers } from '../../api';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { formatEuro } from '../../shell/format';
import { errorText, useFailureNotice, useNotification } from '../../shell/notifications';
import { useLoaded } from '../../shell/useLoaded';
import { type BadgeTone, preparedText, sentText, severityBadge, syncedText } from './arrearsModel';
import { PageFrame } from '../../shell/PageFrame';

const badgeLook: Record<BadgeTone, string> = {
  red: 'bg-red-100 text-red-800',
  amber: 'bg-amber-100 text-amber-800',
  blue: 'bg-blue-100 text-blue-800',
  grey: 'bg-gray-100 text-gray-700',
};

/** The active owner's open arrears cases, and the three steps of their follow-up: open, prepare, send. */
export function ArrearsPage() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [sending, setSending] = useState(false);

  const [cases, load] = useLoaded(listArrearsCases, []);

  const synchronise = async () => {
    try {
      const created = await syncArrearsFromLoyers();
      await load();
      notify.success('Synchronisation terminée', syncedText(created));
    } catch (e) {
      fail(e);
    }
  };

  const prepare = async () => {
    try {
      notify.success('Relances préparées', preparedText(await generateDueReminders()));
    } catch (e) {
      fail(e);
    }
  };

  const send = async () => {
    setSending(true);
    try {
      notify.success('Emails envoyés', sentText(await sendArrearsReminderEmails()));
    } catch (e) {
      notify.error("Erreur d'envoi", errorText(e));
    } finally {
      setSending(false);
    }
  };

  return (
    <PageFrame>
      <section class="card" data-testid="arrears">
        <div class="mb-4 flex flex-wrap items-center gap-2" data-testid="arrears-actions">
          <h2 class="mr-auto text-lg font-semibold text-gray-800">Centre des impayés</h2>
          <button type="button" class="btn-secondary" onClick={() => void synchronise()}>
            Synchroniser depuis loyers
          </button>
          <button type="button" class="btn-secondary" onClick={() => void prepare()}>
            Préparer les relances
          </button>
          <button type="button" class="btn-primary" disabled={sending} onClick={() => void send()}>
            {sending ? 'Envoi en cours…' : 'Envoyer les relances par email'}
          </button>
        </div>
        <div class="overflow-x-auto">
          <table class="w-full text-sm">
            <thead>
              <tr class="table-header">
                <th class="px-3 py-2">Locataire</th>
                <th class="px-3 py-2">Mois</th>
                <th class="px-3 py-2">Montant dû</th>
                <th class="px-3 py-2">Sévérité</th>
                <th class="px-3 py-2">Ouvert le</th>
              </tr>
            </thead>
            <tbody>
              {cases.length === 0 ? (
                <tr>
                  <td colSpan={5}>
                    <EmptyState
                      icon={emptyStatePresets.charges.icon}
                      title="Aucun impayé ouvert"
                      description="Tous les loyers semblent à jour pour le moment."
                      action={{ label: 'Synchroniser depuis loyers', onClick: () => void synchronise() }}
                    />
                  </td>
                </tr>
              ) : (
                cases.map((row) => {
                  const badge = severityBadge(row.severity);
                  return (
                    <tr key={row.id} class="table-row" data-testid="arrears-row">
                      <td class="px-3 py-2 font-medium text-gray-900">{row.locataire_nom}</td>
                      <td class="px-3 py-2">{row.mois}</td>
                      <td class="px-3 py-2 font-bold text-red-600 tabular-nums">{formatEuro(row.amount_due)}</td>
                      <td class="px-3 py-2">
                        <span class={`rounded-full px-2 py-0.5 text-xs font-medium ${badgeLook[badge.tone]}`}>
                          {badge.label}
                        </span>
                      </td>
                      <td class="px-3 py-2 text-gray-500">{row.open_date}</td>
                    </tr>
                  );
                })
              )}
            </tbody>
          </table>
        </div>
      </section>
    </PageFrame>
  );
}
