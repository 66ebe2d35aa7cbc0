import { Fragment } from 'preact';
import { useRef } from 'preact/hooks';
import { Dialog } from '../../shell/Dialog';
import { useDialogFocus } from '../../shell/dialogFocus';
import { EmptyState, emptyStatePresets } from '../../shell/EmptyState';
import { SelectField, type SelectChoice } from '../../shell/fields';
import { stickyEndCell } from '../../shell/listCard';
import type { BankActions } from './bankActions';
import {
  canAssociate,
  detailLinkLines,
  formatCents,
  idOf,
  idValue,
  importChoiceLabel,
  rulePromptDefaults,
  statusBadge,
  transactionsSummary,
} from './bankModel';
import {
  associationTenantLot,
  shownTransactions,
  transactionsComing,
  type AssociationChange,
  type BankAction,
  type BankState,
} from './bankState';

const ASSOCIATION_KINDS: SelectChoice[] = [
  { value: 'rent', label: 'Loyer' },
  { value: 'charge', label: 'Depense / charge' },
  { value: 'other', label: 'Autre flux' },
];

export interface BankTransactionsSectionProps {
  state: BankState;
  dispatch: (action: BankAction) => void;
  actions: BankActions;
}

/** The wait for a detail, over the page: it holds the focus meanwhile, and hands it to the detail after. */
function DetailLoading() {
  const panel = useRef<HTMLDivElement>(null);
  useDialogFocus(panel);
  return (
    <div class="fixed inset-0 z-50 flex items-center justify-center bg-black/30">
      <div
        ref={panel}
        role="dialog"
        aria-modal="true"
        tabIndex={-1}
        class="rounded-lg bg-white px-6 py-4 shadow outline-none"
      >
        Chargement du detail...
      </div>
    </div>
  );
}

/** "Operations importees": the chosen import's operations with their states, and the detail and association dialogs. */
export function BankTransactionsSection({ state, dispatch, actions }: BankTransactionsSectionProps) {
  const { imports, selectedImportId, matching, detail, detailLoading, association, references } = state;
  const transactions = shownTransactions(state);
  const coming = transactionsComing(state);

  const createRule = async (t: (typeof transactions)[number]) => {
    const defaults = rulePromptDefaults(t);
    const keyword = window.prompt('Mot-cle partiel du libelle (ex: ASSURANCE PNO)', defaults.keyword);
    if (!keyword) return;
    const targetStatus = window.prompt(
      'Statut cible (charge_detected, ignored, matched_manual, rent_paid)',
      defaults.targetStatus,
    );
    if (!targetStatus) return;
    const assignmentType =
      window.prompt("Type d'association (charge, rent, other)", defaults.assignmentType) ?? 'other';
    await actions.createRule(keyword, targetStatus, assignmentType);
  };

  const clearAll = () => {
    if (!window.confirm('Effacer TOUTES les transactions importees ? Cette action est irreversible.')) return;
    void actions.clearAll();
  };

  const tenantLotId = associationTenantLot(state);
  const change = (patch: AssociationChange) => dispatch({ type: 'associationChanged', change: patch });
  const tenantChoices = references.tenants.map((t) => ({ value: String(t.id), label: t.nom }));
  const lotChoices = references.lots.map((lot) => ({
    value: String(lot.id),
    label: `${lot.reference_code} - ${lot.immeuble_nom}`,
  }));
  const categoryChoices = references.categories.map((c) => ({ value: String(c.id), label: c.label }));

  return (
    <section class="card space-y-4" data-testid="bank-transactions">
      <div class="flex flex-wrap items-start justify-between gap-4">
        <div class="min-w-0 space-y-2">
          <h2 class="text-lg font-semibold text-gray-800">Operations importees</h2>
          {transactions.length > 0 ? (
            <p class="text-sm text-gray-600" data-testid="bank-transactions-summary">
              {transactionsSummary(transactions)}
            </p>
          ) : null}
          {imports.length > 1 ? (
            <select
              class="input"
              aria-label="Import"
              value={idValue(selectedImportId)}
              onChange={(event) => void actions.chooseImport(Number(event.currentTarget.value))}
            >
              {imports.map((item) => (
                <option key={item.id} value={String(item.id)}>
                  {importChoiceLabel(item)}
                </option>
              ))}
            </select>
          ) : null}
        </div>
        <div class="flex flex-wrap gap-2">
          <button
            type="button"
            class="btn-primary"
            disabled={selectedImportId === null || matching || transactions.length === 0}
            onClick={() => void actions.runMatching()}
          >
            {matching ? 'Rapprochement...' : 'Rapprocher automatiquement'}
          </button>
          <button type="button" class="btn-danger" onClick={clearAll}>
            Tout effacer
          </button>
        </div>
      </div>
      {coming ? (
        <p class="text-sm text-gray-500" data-testid="bank-transactions-loading">
          Chargement des operations...
        </p>
      ) : transactions.length === 0 ? (
        <EmptyState
          icon={emptyStatePresets.documents.icon}
          title="Aucune transaction importee"
          description="Deposez un releve bancaire pour lancer l'import puis le rapprochement."
        />
      ) : (
        <div class="overflow-x-auto">
          <table class="min-w-full text-sm" data-testid="bank-transaction-table">
            {/* Below 1280 px the reference goes under the label and the buttons one under the other, so that the
                table fits; the actions stay in sight all the same when a narrower window scrolls it sideways. */}
            <thead>
              <tr class="table-header">
                <th class="px-3 py-3">Date</th>
                <th class="px-3 py-3">Libelle</th>
                <th class="hidden px-3 py-3 xl:table-cell">Reference</th>
                <th class="px-3 py-3">Montant</th>
                <th class="px-3 py-3">Statut</th>
                <th class={`${stickyEndCell} px-3 py-3`}>Actions</th>
              </tr>
            </thead>
            <tbody>
              {transactions.map((t) => {
                const badge = statusBadge(t.matched_status);
                return (
                  <tr key={t.id} class="table-row bg-white hover:bg-gray-50" data-txn-id={t.id}>
                    <td class="px-3 py-3 whitespace-nowrap">{t.txn_date}</td>
                    <td class="px-3 py-3">
                      {t.label}
                      {t.reference ? <div class="text-xs text-gray-500 xl:hidden">{t.reference}</div> : null}
                    </td>
                    <td class="hidden px-3 py-3 text-gray-600 xl:table-cell">{t.reference}</td>
                    <td class="px-3 py-3 font-bold whitespace-nowrap">{formatCents(t.amount_cents)}</td>
                    <td class="px-3 py-3 xl:whitespace-nowrap">
                      <span class={badge.className}>{badge.label}</span>
                    </td>
                    <td class={`${stickyEndCell} px-3 py-3`}>
                      <div class="flex flex-col items-stretch gap-1 xl:min-w-[12rem] xl:flex-row xl:flex-wrap xl:items-start">
                        <button type="button" class="btn-secondary btn-sm" onClick={() => void actions.openDetail(t)}>
                          Voir le detail
                        </button>
                        <button
                          type="button"
                          class="btn-secondary btn-sm"
                          disabled={!canAssociate(t.matched_status)}
                          onClick={() => dispatch({ type: 'associationOpened', txn: t })}
                        >
                          Associer manuellement
                        </button>
                        <button type="button" class="btn-secondary btn-sm" onClick={() => void createRule(t)}>
                          Creer une regle
                        </button>
                        <button
                          type="button"
                          class="btn-secondary btn-sm"
                          disabled={t.matched_status === 'ignored'}
                          onClick={() => void actions.ignore(t)}
                        >
                          Ignorer
                        </button>
                      </div>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </div>
      )}

      {detailLoading ? <DetailLoading /> : null}

      {detail ? (
        <Dialog title="Detail de rapprochement" onClose={() => dispatch({ type: 'detailClosed' })} testId="bank-detail">
          <dl class="grid grid-cols-[max-content_1fr] gap-x-4 gap-y-2 text-sm">
            <dt class="font-medium text-gray-600">Transaction:</dt>
            <dd>{detail.label}</dd>
            <dt class="font-medium text-gray-600">Montant:</dt>
            <dd>{formatCents(detail.amount_cents)}</dd>
            <dt class="font-medium text-gray-600">Statut:</dt>
            <dd>{statusBadge(detail.matched_status).label}</dd>
            <dt class="font-medium text-gray-600">Explication:</dt>
            <dd>{detail.reason}</dd>
            {detailLinkLines(detail).map((line) => (
              <Fragment key={line.label}>
                <dt class="font-medium text-gray-600">{line.label}</dt>
                <dd>{line.value}</dd>
              </Fragment>
            ))}
          </dl>
        </Dialog>
      ) : null}

      {association ? (
        <Dialog
          title="Associer manuellement"
          onClose={() => dispatch({ type: 'associationClosed' })}
          testId="bank-association"
        >
          <div class="space-y-4">
            <p class="text-sm text-gray-700">
              Transaction: <span class="font-medium">{association.txn.label}</span> (
              {formatCents(association.txn.amount_cents)})
            </p>
            <div class="grid grid-cols-1 gap-4 md:grid-cols-2">
              <SelectField
                id="bank-assoc-kind"
                label="Type d'association"
                value={association.kind}
                onChange={(kind) => change({ kind })}
                choices={ASSOCIATION_KINDS}
              />
              <SelectField
                id="bank-assoc-tenant"
                label="Locataire"
                value={idValue(association.tenantId)}
                onChange={(value) => change({ tenantId: idOf(value) })}
                emptyLabel="Aucun"
                choices={tenantChoices}
              />
              <SelectField
                id="bank-assoc-lot"
                label="Lot"
                disabled={tenantLotId !== null}
                value={idValue(tenantLotId ?? association.lotId)}
                onChange={(value) => change({ lotId: idOf(value) })}
                emptyLabel="Aucun"
                choices={lotChoices}
              >
                {tenantLotId !== null ? (
                  <p class="mt-1 text-xs text-gray-500">
                    Lot pre-rempli automatiquement depuis le locataire selectionne.
                  </p>
                ) : null}
              </SelectField>
              <SelectField
                id="bank-assoc-category"
                label="Categorie de charge"
                disabled={association.kind !== 'charge'}
                value={idValue(association.categoryId)}
                onChange={(value) => change({ categoryId: idOf(value) })}
                emptyLabel="Aucune"
                choices={categoryChoices}
              />
            </div>
            <div>
              <label class="label" for="bank-assoc-note">
                Note
              </label>
              <input
                id="bank-assoc-note"
                class="input"
                placeholder={association.kind === 'charge' ? 'Ex: Charge PNO immeuble A' : 'Ex: Loyer mars - M. Dupont'}
                value={association.note}
                onInput={(event) => change({ note: event.currentTarget.value })}
              />
            </div>
            <div class="flex flex-wrap gap-3">
              <button type="button" class="btn-primary" onClick={() => void actions.saveAssociation()}>
                Enregistrer l'association
              </button>
              <button
                type="button"
                class="btn-secondary"
                onClick={() => {
                  const txn = association.txn;
                  void actions.ignore(txn).then((done) => {
                    if (done) dispatch({ type: 'associationClosed' });
                  });
                }}
              >
                Ignorer cette transaction
              </button>
            </div>
          </div>
        </Dialog>
      ) : null}
    </section>
  );
}
