import { useCallback, useEffect, useMemo, useState } from 'preact/hooks';
import {
  archiveQuittance,
  deleteQuittance,
  generateAllLocatairesForMois,
  generateQuittance,
  listLocataires,
  listQuittances,
  openPdf,
  openQuittancesFolder,
  sendAllReadyQuittances,
  sendQuittanceEmail,
  setQuittanceState,
  type Locataire,
  type Quittance,
} from '../../api';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { MonthField } from '../../shell/dateFields';
import { AmountForm, YearSelect } from '../../shell/fields';
import { EMPTY, monthKey } from '../../shell/format';
import { ListCardHeader } from '../../shell/listCard';
import { useFailureNotice, useNotification } from '../../shell/notifications';
import { openPath } from '../../shell/opener';
import { useLatest } from '../../shell/useLatest';
import { ACTION_LABELS, receiptActions, receiptBadgeClass, yearChoices, type ReceiptAction } from './receiptModel';
import { PageFrame } from '../../shell/PageFrame';

type Mode = 'single' | 'all';

const ACTION_STYLE: Record<ReceiptAction, string> = {
  pdf: 'btn-secondary',
  email: 'btn-success',
  valider: 'btn-secondary',
  archiver: 'btn-secondary',
  supprimer: 'btn-danger',
};

/** Generates the month's receipts and follows each one through its states. */
export function QuittancesPage() {
  const notify = useNotification();
  const fail = useFailureNotice();
  const [tenants, setTenants] = useState<Locataire[]>([]);
  const [receipts, setReceipts] = useState<Quittance[]>([]);
  const [selectedId, setSelectedId] = useState<number | null>(null);
  const [year, setYear] = useState(() => String(new Date().getFullYear()));
  const [month, setMonth] = useState(() => monthKey(new Date()));
  const [mode, setMode] = useState<Mode>('single');
  const [busy, setBusy] = useState(false);
  // Sending waits on the mail server; the rest of the page stays usable meanwhile.
  const [sendingAll, setSendingAll] = useState(false);
  const [sendingIds, setSendingIds] = useState<ReadonlySet<number>>(() => new Set());
  const years = useMemo(() => yearChoices(new Date()), []);
  // Only the answer to the latest list request is kept.
  const listLoads = useLatest();

  // The tenant choice is hidden for the whole month's receipts, and then narrows nothing.
  const listedTenant = mode === 'single' ? selectedId : null;

  const loadReceipts = useCallback(async () => {
    await listLoads.apply(() => listQuittances(listedTenant, year === '' ? null : year), setReceipts, fail);
  }, [listedTenant, year, fail, listLoads]);

  useEffect(() => {
    listLocataires().then(setTenants, fail);
  }, [fail]);

  useEffect(() => {
    void loadReceipts();
  }, [loadReceipts]);

  const generate = async () => {
    setBusy(true);
    try {
      if (mode === 'single') {
        if (selectedId === null) {
          notify.error('Validation', 'Sélectionne un locataire');
          return;
        }
        await generateQuittance(selectedId, month);
        notify.success('Quittance générée');
      } else {
        const count = await generateAllLocatairesForMois(month);
        notify.success('Génération terminée', `${count} quittance(s) générée(s)`);
      }
      await loadReceipts();
    } catch (e) {
      fail(e);
      // A batch that failed for some tenants went through for the others.
      if (mode === 'all') await loadReceipts();
    } finally {
      setBusy(false);
    }
  };

  const sendAllReady = async () => {
    if (!window.confirm('Envoyer tous les emails prêts à envoyer ?')) return;
    setSendingAll(true);
    try {
      const count = await sendAllReadyQuittances();
      notify.success('Envoi terminé', `${count} email(s) envoyé(s)`);
      await loadReceipts();
    } catch (e) {
      fail(e);
      await loadReceipts();
    } finally {
      setSendingAll(false);
    }
  };

  const sendOne = async (receipt: Quittance) => {
    setSendingIds((ids) => new Set(ids).add(receipt.id));
    try {
      await act(() => sendQuittanceEmail(receipt.id), 'Email envoyé');
    } finally {
      setSendingIds((ids) => {
        const left = new Set(ids);
        left.delete(receipt.id);
        return left;
      });
    }
  };

  const openFolder = async () => {
    try {
      await openQuittancesFolder();
    } catch (e) {
      fail(e);
    }
  };

  const openReceipt = async (receipt: Quittance) => {
    try {
      const path = await openPdf(receipt.id);
      if (!path) {
        notify.error('Document', 'Aucun PDF lié');
        return;
      }
      await openPath(path);
    } catch (e) {
      fail(e);
    }
  };

  // A row action that reloads the list after its success message.
  const act = async (run: () => Promise<unknown>, success: string) => {
    try {
      await run();
      notify.success(success);
      await loadReceipts();
    } catch (e) {
      fail(e);
    }
  };

  const runAction = (action: ReceiptAction, receipt: Quittance) => {
    switch (action) {
      case 'pdf':
        return openReceipt(receipt);
      case 'email':
        return sendOne(receipt);
      case 'valider':
        return act(() => setQuittanceState(receipt.id, 'VALIDEE'), 'Quittance marquée prête à envoyer');
      case 'archiver':
        return act(() => archiveQuittance(receipt.id), 'Quittance archivée');
      case 'supprimer':
        if (!window.confirm('Supprimer cette quittance ?')) return;
        return act(() => deleteQuittance(receipt.id), 'Quittance supprimée');
    }
  };

  return (
    <PageFrame>
      <section class="card" data-testid="quittance-generate">
        <h2 class="mb-4 text-lg font-semibold text-gray-800">Générer une quittance</h2>
        <AmountForm onSubmit={() => void generate()}>
          <div class="flex flex-wrap items-end gap-4">
            <div class="min-w-64 flex-[2] space-y-2">
              <label class="flex items-center gap-2 text-sm font-medium text-gray-700">
                <input
                  type="radio"
                  name="quittance-mode"
                  value="single"
                  checked={mode === 'single'}
                  onChange={() => setMode('single')}
                />
                Locataire spécifique
              </label>
              {mode === 'single' ? (
                <select
                  class="input"
                  aria-label="Locataire"
                  value={selectedId === null ? '' : String(selectedId)}
                  onChange={(event) => {
                    const value = event.currentTarget.value;
                    setSelectedId(value === '' ? null : Number(value));
                  }}
                >
                  <option value="">Choisir…</option>
                  {tenants.map((t) => (
                    <option key={t.id} value={String(t.id)}>
                      {t.nom}
                    </option>
                  ))}
                </select>
              ) : null}
            </div>
            <div class="flex-1 pb-2">
              <label class="flex items-center gap-2 text-sm font-medium whitespace-nowrap text-gray-700">
                <input
                  type="radio"
                  name="quittance-mode"
                  value="all"
                  checked={mode === 'all'}
                  onChange={() => setMode('all')}
                />
                Tous les locataires du mois
              </label>
            </div>
            <div class="w-52 shrink-0">
              <MonthField label="Mois" name="mois" value={month} onChange={setMonth} />
            </div>
          </div>
          <div class="mt-4 flex flex-wrap gap-2">
            <button type="submit" class="btn-primary" disabled={busy}>
              {busy ? 'En cours...' : 'Générer'}
            </button>
            <button type="button" class="btn-secondary" disabled={sendingAll} onClick={() => void sendAllReady()}>
              {sendingAll ? 'Envoi en cours…' : 'Envoyer tous les prêts'}
            </button>
            <button type="button" class="btn-secondary" onClick={() => void openFolder()}>
              📁 Ouvrir dossier
            </button>
          </div>
        </AmountForm>
      </section>

      <section class="card p-0" data-testid="quittance-list">
        <ListCardHeader title="Quittances">
          <YearSelect label="Filtre année:" value={year} years={years} onChange={setYear} />
        </ListCardHeader>
        <div class="overflow-x-auto">
          <table class="w-full text-sm">
            <thead>
              <tr class="table-header">
                <th class="px-4 py-3">Locataire</th>
                <th class="px-4 py-3">Mois</th>
                <th class="px-4 py-3">État</th>
                <th class="px-4 py-3">Date gen</th>
                <th class="px-4 py-3">Actions</th>
              </tr>
            </thead>
            <tbody>
              {receipts.length === 0 ? (
                <tr>
                  <td colSpan={5}>
                    <EmptyState
                      {...emptyStatePresets.quittances}
                      action={{ label: 'Générer une quittance', onClick: () => void generate() }}
                    />
                  </td>
                </tr>
              ) : (
                receipts.map((q) => (
                  <tr key={q.id} class="table-row" data-quittance-id={q.id}>
                    <td class="px-4 py-3 font-medium text-gray-900">{q.loc_nom}</td>
                    <td class="px-4 py-3 text-gray-700">{q.mois}</td>
                    <td class="px-4 py-3">
                      <span class={receiptBadgeClass(q.etat_label)} data-testid="etat">
                        {q.etat_label}
                      </span>
                    </td>
                    <td class="px-4 py-3 text-xs text-gray-500">{q.date_gen ?? EMPTY}</td>
                    <td class="px-4 py-3">
                      <div class="flex flex-wrap gap-1">
                        {receiptActions(q.etat_id).map((action) => {
                          const sending = action === 'email' && sendingIds.has(q.id);
                          return (
                            <button
                              key={action}
                              type="button"
                              class={`${ACTION_STYLE[action]} btn-sm`}
                              disabled={sending}
                              onClick={() => void runAction(action, q)}
                            >
                              {sending ? 'Envoi en cours…' : ACTION_LABELS[action]}
                            </button>
                          );
                        })}
                      </div>
                    </td>
                  </tr>
                ))
              )}
            </tbody>
          </table>
        </div>
      </section>
    </PageFrame>
  );
}
