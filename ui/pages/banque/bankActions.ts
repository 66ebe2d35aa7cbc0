// What the bank page's buttons and choices do: each runs its commands, feeds the page's reducer
// and reports the outcome. The operations, the rules and the detail are each read on a line of
// their own where the latest read wins, so that choosing import 2 and then import 3 quickly never
// ends on the operations of import 2, and a slow detail never replaces the one asked after it.
// The questions of the web view (confirm, prompt) stay with the sections.
import type {
  BankImportResult,
  BankMatchingRule,
  BankStatementImport,
  BankTransaction,
  BankTransactionDetail,
  ChargeCategory,
  Locataire,
  Lot,
} from '../../api';
import { latestLine } from '../../shell/latest';
import { FAILURE_TITLE, errorText, type Notifier } from '../../shell/notificationModel';
import { importReport } from './bankModel';
import { associationTenantLot, type BankAction, type BankState } from './bankState';
import { type NormalisedStatement, refusedRows } from './statementReaders';

/** The client functions the page calls. */
export interface BankApi {
  listLocataires(): Promise<Locataire[]>;
  listLots(immeubleId: number | null): Promise<Lot[]>;
  listChargeCategories(): Promise<ChargeCategory[]>;
  listBankMatchingRules(): Promise<BankMatchingRule[]>;
  listBankImports(): Promise<BankStatementImport[]>;
  listBankTransactions(importId: number): Promise<BankTransaction[]>;
  importBankCsv(accountLabel: string, csvContent: string): Promise<BankImportResult>;
  resetBankData(): Promise<unknown>;
  autoMatchBankTransactions(importId: number): Promise<BankImportResult>;
  getBankTransactionDetail(txnId: number): Promise<BankTransactionDetail>;
  setBankTransactionStatus(txnId: number, matchedStatus: string): Promise<unknown>;
  assignBankTransactionManual(
    txnId: number,
    locataireId: number | null,
    lotId: number | null,
    chargeCategoryId: number | null,
    note: string | null,
    assignmentType: string,
  ): Promise<unknown>;
  createBankMatchingRule(keyword: string, targetStatus: string, assignmentType?: string | null): Promise<unknown>;
  updateBankMatchingRule(
    ruleId: number,
    keyword: string,
    targetStatus: string,
    assignmentType: string,
    chargeCategoryId?: number | null,
    active?: boolean,
  ): Promise<unknown>;
}

export type BankNotifier = Pick<Notifier, 'success' | 'warning' | 'error'>;

export type BankActions = ReturnType<typeof bankActions>;

export function bankActions(
  api: BankApi,
  dispatch: (action: BankAction) => void,
  state: () => BankState,
  notify: BankNotifier,
) {
  const transactions = latestLine();
  const rules = latestLine();
  const details = latestLine();
  const fail = (reason: unknown) => void notify.error(FAILURE_TITLE, errorText(reason));

  /** Reads an import's operations; a failure is thrown to the caller, an overtaken answer dropped. */
  const loadTransactions = async (importId: number): Promise<void> => {
    const answer = await transactions.run(() => api.listBankTransactions(importId));
    if (answer.kind === 'failure') throw answer.reason;
    if (answer.kind === 'value') dispatch({ type: 'transactionsLoaded', importId, rows: answer.value });
  };

  /** The chosen import's operations again, after a change of one of them; none chosen, nothing read. */
  const reloadTransactions = async (): Promise<void> => {
    const importId = state().selectedImportId;
    if (importId !== null) await loadTransactions(importId);
  };

  const reloadRules = async (): Promise<void> => {
    const answer = await rules.run(() => api.listBankMatchingRules());
    if (answer.kind === 'failure') throw answer.reason;
    if (answer.kind === 'value') dispatch({ type: 'rulesLoaded', rules: answer.value });
  };

  /** Runs a step and reports its failure; answers whether it went through. */
  const attempt = async (step: () => Promise<void>): Promise<boolean> => {
    try {
      await step();
      return true;
    } catch (e) {
      fail(e);
      return false;
    }
  };

  return {
    /** The five lists together, then the newest import's operations; a failure leaves the lists empty, unsaid. */
    async open(): Promise<void> {
      try {
        const [tenants, lots, categories, ruleList, imports] = await Promise.all([
          api.listLocataires(),
          api.listLots(null),
          api.listChargeCategories(),
          api.listBankMatchingRules(),
          api.listBankImports(),
        ]);
        dispatch({ type: 'opened', references: { tenants, lots, categories }, rules: ruleList, imports });
        if (imports.length > 0) {
          dispatch({ type: 'importChosen', importId: imports[0].id });
          await loadTransactions(imports[0].id);
        }
      } catch {
        // Said nowhere: the page opens on empty lists.
      }
    },

    /** Shows another import's operations; a failure is unsaid and the list goes back to the import shown. */
    async chooseImport(importId: number): Promise<void> {
      dispatch({ type: 'importChosen', importId });
      try {
        await loadTransactions(importId);
      } catch {
        dispatch({ type: 'choiceFailed' });
      }
    },

    /**
     * Stores a normalised statement; its import becomes the chosen one. The report names the
     * rows refused by their number in the file read, those left out before sending included.
     */
    async runImport(accountLabel: string, statement: NormalisedStatement): Promise<boolean> {
      dispatch({ type: 'busy', what: 'importing', busy: true });
      try {
        return await attempt(async () => {
          const stored = await api.importBankCsv(accountLabel, statement.text);
          const result = { ...stored, rejected_lines: refusedRows(statement, stored.rejected_lines ?? []) };
          dispatch({ type: 'importChosen', importId: result.import_id });
          await loadTransactions(result.import_id);
          dispatch({ type: 'importsLoaded', imports: await api.listBankImports() });
          const report = importReport(result);
          if (report.warning) notify.warning('Import termine', report.message);
          else notify.success('Import termine', report.message);
        });
      } finally {
        dispatch({ type: 'busy', what: 'importing', busy: false });
      }
    },

    /** Deletes every import (the section asked first); an operations read still on its way is dropped. */
    async clearAll(): Promise<void> {
      await attempt(async () => {
        await api.resetBankData();
        transactions.drop();
        dispatch({ type: 'cleared' });
        notify.success('Reinitialisation', 'Toutes les transactions bancaires ont ete supprimees.');
      });
    },

    async runMatching(): Promise<void> {
      const importId = state().selectedImportId;
      if (importId === null) {
        notify.error('Validation', 'Importez un releve avant rapprochement.');
        return;
      }
      dispatch({ type: 'busy', what: 'matching', busy: true });
      try {
        await attempt(async () => {
          const result = await api.autoMatchBankTransactions(importId);
          await loadTransactions(importId);
          notify.success('Rapprochement termine', `${result.matched_count} transaction(s) traitee(s).`);
        });
      } finally {
        dispatch({ type: 'busy', what: 'matching', busy: false });
      }
    },

    async openDetail(txn: BankTransaction): Promise<void> {
      dispatch({ type: 'detailRequested' });
      const answer = await details.run(() => api.getBankTransactionDetail(txn.id));
      if (answer.kind === 'value') dispatch({ type: 'detailLoaded', detail: answer.value });
      if (answer.kind === 'failure') {
        dispatch({ type: 'detailFailed' });
        fail(answer.reason);
      }
    },

    /** Answers whether the transaction was ignored. */
    ignore(txn: BankTransaction): Promise<boolean> {
      return attempt(async () => {
        await api.setBankTransactionStatus(txn.id, 'ignored');
        await reloadTransactions();
        notify.success('Association', 'Transaction ignoree.');
      });
    },

    /** A rule from the three answers of the section's questions (no category). */
    createRule(keyword: string, targetStatus: string, assignmentType: string): Promise<boolean> {
      return attempt(async () => {
        await api.createBankMatchingRule(keyword, targetStatus, assignmentType);
        await reloadRules();
        notify.success('Regle', 'Regle de matching enregistree.');
      });
    },

    /** Sends the open association; the dialog stays open when it fails. */
    async saveAssociation(): Promise<void> {
      const current = state();
      const association = current.association;
      if (!association) return;
      if (association.kind === 'rent' && association.tenantId === null) {
        notify.error('Validation', 'Selectionnez un locataire pour un loyer.');
        return;
      }
      if (association.kind === 'charge' && association.categoryId === null) {
        notify.error('Validation', 'Selectionnez une categorie de charge.');
        return;
      }
      await attempt(async () => {
        await api.assignBankTransactionManual(
          association.txn.id,
          association.tenantId,
          associationTenantLot(current) ?? association.lotId,
          association.categoryId,
          association.note === '' ? null : association.note,
          association.kind,
        );
        await reloadTransactions();
        dispatch({ type: 'associationClosed' });
        notify.success('Association', 'Association manuelle enregistree.');
      });
    },

    toggleRule(rule: BankMatchingRule): Promise<boolean> {
      return attempt(async () => {
        await api.updateBankMatchingRule(
          rule.id,
          rule.keyword,
          rule.target_status,
          rule.assignment_type,
          rule.charge_category_id,
          !rule.active,
        );
        await reloadRules();
        notify.success('Regles', rule.active ? 'Regle desactivee.' : 'Regle activee.');
      });
    },

    async saveRule(): Promise<void> {
      const rule = state().editedRule;
      if (!rule) return;
      await attempt(async () => {
        await api.updateBankMatchingRule(
          rule.id,
          rule.keyword,
          rule.target_status,
          rule.assignment_type,
          rule.charge_category_id,
          rule.active,
        );
        await reloadRules();
        dispatch({ type: 'ruleEditClosed' });
        notify.success('Regles', 'Regle mise a jour.');
      });
    },

    /** The page is gone: answers still on their way count for nothing. */
    close(): void {
      transactions.close();
      rules.close();
      details.close();
    },
  };
}
