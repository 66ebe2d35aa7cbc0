import { describe, expect, it } from 'vitest';
import type { BankMatchingRule, BankStatementImport, BankTransaction, BankTransactionDetail, Locataire } from '../api';
import { bankActions, type BankApi } from '../pages/banque/bankActions';
import {
  associationTenantLot,
  bankReducer,
  initialBankState,
  shownTransactions,
  transactionsComing,
  type BankAction,
  type BankState,
} from '../pages/banque/bankState';
import { deferred, settled, type Deferred } from './deferred';

const txn = (id: number, amount_cents = 65000): BankTransaction => ({
  id,
  txn_date: '2026-03-05',
  label: `VIR ${id}`,
  reference: '',
  amount_cents,
  matched_status: 'unmatched',
});

const anImport = (id: number): BankStatementImport =>
  ({ id, file_name: 'manual_csv', row_count: 2 }) as BankStatementImport;
const rule: BankMatchingRule = {
  id: 4,
  keyword: 'PNO',
  target_status: 'charge_detected',
  assignment_type: 'charge',
  charge_category_id: null,
  active: true,
  created_at: '2026-03-01',
};
const detail = (txnId: number): BankTransactionDetail =>
  ({ txn_id: txnId, label: `VIR ${txnId}` }) as BankTransactionDetail;

const run = (actions: BankAction[], from: BankState = initialBankState) => actions.reduce(bankReducer, from);

describe('bank page state', () => {
  it('shows an import’s operations only once they are in, and goes back when a choice fails', () => {
    const shown = run([
      { type: 'importChosen', importId: 1 },
      { type: 'transactionsLoaded', importId: 1, rows: [txn(10)] },
    ]);
    expect(shownTransactions(shown)).toEqual([txn(10)]);

    const choosing = run([{ type: 'importChosen', importId: 2 }], shown);
    expect(choosing.selectedImportId).toBe(2);
    expect(transactionsComing(choosing)).toBe(true);
    // The rows of import 1 are never shown under the choice of import 2.
    expect(shownTransactions(choosing)).toEqual([]);

    const failed = run([{ type: 'choiceFailed' }], choosing);
    expect(failed.selectedImportId).toBe(1);
    expect(shownTransactions(failed)).toEqual([txn(10)]);

    const cleared = run([{ type: 'cleared' }], shown);
    expect([cleared.selectedImportId, shownTransactions(cleared), cleared.imports]).toEqual([null, [], []]);
  });

  it.each([
    [65000, 'rent'],
    [0, 'charge'],
    [-4210, 'charge'],
  ])('opens the association of %i cents on the kind %s, every choice empty', (amount, kind) => {
    const state = run([{ type: 'associationOpened', txn: txn(1, amount) }]);
    expect(state.association).toEqual({
      txn: txn(1, amount),
      kind,
      tenantId: null,
      lotId: null,
      categoryId: null,
      note: '',
    });
  });

  it('takes the lot of the chosen tenant, when the tenant has one', () => {
    const tenants = [{ id: 7, lot_id: 12 } as Locataire, { id: 8, lot_id: null } as Locataire];
    const base = run([
      { type: 'opened', references: { tenants, lots: [], categories: [] }, rules: [], imports: [] },
      { type: 'associationOpened', txn: txn(1) },
    ]);
    expect(associationTenantLot(run([{ type: 'associationChanged', change: { tenantId: 7 } }], base))).toBe(12);
    expect(
      associationTenantLot(run([{ type: 'associationChanged', change: { tenantId: 8, lotId: 3 } }], base)),
    ).toBeNull();
    expect(associationTenantLot(base)).toBeNull();
  });

  it('edits a copy of the rule, and ignores changes to a closed dialog', () => {
    const editing = run([
      { type: 'ruleEditOpened', rule },
      { type: 'ruleEditChanged', change: { keyword: 'ASSURANCE' } },
    ]);
    expect(editing.editedRule).toEqual({ ...rule, keyword: 'ASSURANCE' });
    expect(rule.keyword).toBe('PNO');
    const closed = run([{ type: 'ruleEditClosed' }], editing);
    expect(
      run(
        [
          { type: 'ruleEditChanged', change: { keyword: 'X' } },
          { type: 'associationChanged', change: { note: 'X' } },
        ],
        closed,
      ),
    ).toEqual(closed);
  });
});

/** The page's actions on a fake back end whose answers the test sends when it chooses. */
function page(overrides: Partial<BankApi> = {}) {
  let state = initialBankState;
  const notices: string[] = [];
  const pending = new Map<number, Deferred<BankTransaction[]>>();
  const rowsOf = (importId: number) => {
    if (!pending.has(importId)) pending.set(importId, deferred());
    return pending.get(importId)!;
  };
  const details = new Map<number, Deferred<BankTransactionDetail>>();
  const calls: unknown[][] = [];
  const api: BankApi = {
    listLocataires: async () => [],
    listLots: async () => [],
    listChargeCategories: async () => [],
    listBankMatchingRules: async () => [rule],
    listBankImports: async () => [anImport(3), anImport(2), anImport(1)],
    listBankTransactions: (importId) => rowsOf(importId).promise,
    importBankCsv: async () => ({ import_id: 4, imported_count: 2, duplicate_count: 0, rejected_lines: [] }) as never,
    resetBankData: async () => null,
    autoMatchBankTransactions: async () => ({ matched_count: 1 }) as never,
    getBankTransactionDetail: (txnId) => {
      details.set(txnId, deferred());
      return details.get(txnId)!.promise;
    },
    setBankTransactionStatus: async () => null,
    assignBankTransactionManual: async (...args) => {
      calls.push(args);
      return null;
    },
    createBankMatchingRule: async () => null,
    updateBankMatchingRule: async () => null,
    ...overrides,
  };
  const notify = {
    success: (title: string, message?: string) => String(notices.push(`success ${title}: ${message}`)),
    warning: (title: string, message?: string) => String(notices.push(`warning ${title}: ${message}`)),
    error: (title: string, message?: string) => String(notices.push(`error ${title}: ${message}`)),
  };
  const dispatch = (action: BankAction) => {
    state = bankReducer(state, action);
  };
  const actions = bankActions(api, dispatch, () => state, notify);
  // `dispatch` stands for the sections' choices.
  return { actions, dispatch, state: () => state, notices, rowsOf, details, calls };
}

describe('bank page answers', () => {
  it('opens on the newest import and its operations', async () => {
    const p = page();
    const opening = p.actions.open();
    await settled();
    p.rowsOf(3).resolve([txn(30)]);
    await opening;
    expect(p.state().selectedImportId).toBe(3);
    expect(shownTransactions(p.state())).toEqual([txn(30)]);
    expect(p.state().rules).toEqual([rule]);
  });

  it('drops the operations of an import chosen before the last one, whichever answer comes first', async () => {
    for (const order of [
      [2, 1],
      [1, 2],
    ]) {
      const p = page();
      // Import 1, then import 2 at once: the answer for 1 is delayed or not.
      const choices = [p.actions.chooseImport(1), p.actions.chooseImport(2)];
      for (const id of order) p.rowsOf(id).resolve([txn(id * 10), txn(id * 10 + 1)]);
      await Promise.all(choices);
      expect(p.state().selectedImportId).toBe(2);
      expect(shownTransactions(p.state()).map((t) => t.id)).toEqual([20, 21]);
    }
  });

  it('goes back to the import shown, without a word, when the chosen one cannot be read', async () => {
    const p = page();
    const first = p.actions.chooseImport(1);
    p.rowsOf(1).resolve([txn(10)]);
    await first;
    const second = p.actions.chooseImport(2);
    p.rowsOf(2).reject('base verrouillée');
    await second;
    expect(p.state().selectedImportId).toBe(1);
    expect(shownTransactions(p.state())).toEqual([txn(10)]);
    expect(p.notices).toEqual([]);
  });

  it('shows the detail asked last, even when an earlier one answers after it', async () => {
    const p = page();
    const slow = p.actions.openDetail(txn(1));
    const fast = p.actions.openDetail(txn(2));
    p.details.get(2)!.resolve(detail(2));
    await fast;
    p.details.get(1)!.resolve(detail(1));
    await slow;
    expect(p.state().detail).toEqual(detail(2));
    expect(p.state().detailLoading).toBe(false);
  });

  it('keeps the list empty after a reset, though a read of the old import answers afterwards', async () => {
    const p = page();
    const choosing = p.actions.chooseImport(1);
    await p.actions.clearAll();
    p.rowsOf(1).resolve([txn(10)]);
    await choosing;
    expect([p.state().selectedImportId, shownTransactions(p.state())]).toEqual([null, []]);
    expect(p.notices).toEqual(['success Reinitialisation: Toutes les transactions bancaires ont ete supprimees.']);
  });

  it('shows a stored statement as the chosen import, with its report', async () => {
    const p = page();
    const importing = p.actions.runImport('Compte principal', {
      text: 'date;libellé;référence;montant\n2026-03-05;VIR;;650\n2026-03-06;VIR;;650',
      lineRows: [1, 2],
      leftOut: [],
    });
    await settled();
    expect(p.state().importing).toBe(true);
    p.rowsOf(4).resolve([txn(40)]);
    expect(await importing).toBe(true);
    expect(p.state()).toMatchObject({ selectedImportId: 4, importing: false });
    expect(shownTransactions(p.state())).toEqual([txn(40)]);
    expect(p.notices).toEqual(['success Import termine: 2 ligne(s) importee(s), 0 doublon(s) detecte(s).']);
  });

  it('reports as refused the rows left out before sending and those the import refused, by their row', async () => {
    const sent: string[] = [];
    const p = page({
      importBankCsv: async (_, csvContent) => {
        sent.push(csvContent);
        return { import_id: 4, imported_count: 1, matched_count: 0, duplicate_count: 0, rejected_lines: [2] };
      },
    });
    const importing = p.actions.runImport('Compte principal', {
      text: 'date;libellé;référence;montant\n2026-03-05;VIR;;650\n2026-03-09;VIR;;650',
      lineRows: [1, 5],
      leftOut: [
        { line: 2, reason: 'date impossible (31/02/2026)' },
        { line: 3, reason: 'montant impossible (1.234)' },
      ],
    });
    await settled();
    p.rowsOf(4).resolve([txn(40)]);
    expect(await importing).toBe(true);
    expect(sent).toEqual(['date;libellé;référence;montant\n2026-03-05;VIR;;650\n2026-03-09;VIR;;650']);
    expect(p.notices).toEqual([
      'warning Import termine: 1 ligne(s) importee(s), 0 doublon(s) detecte(s), 3 ligne(s) rejetee(s) (lignes 2, 3, 5).',
    ]);
  });

  it('refuses an association without its tenant or category, and sends the tenant’s lot', async () => {
    const p = page({ listLocataires: async () => [{ id: 7, lot_id: 12, nom: 'Durand' } as Locataire] });
    const opening = p.actions.open();
    await settled();
    p.rowsOf(3).resolve([txn(30)]);
    await opening;
    const { dispatch } = p;
    dispatch({ type: 'associationOpened', txn: txn(30) });
    await p.actions.saveAssociation();
    expect(p.notices).toEqual(['error Validation: Selectionnez un locataire pour un loyer.']);
    dispatch({ type: 'associationChanged', change: { kind: 'charge' } });
    await p.actions.saveAssociation();
    expect(p.notices.at(-1)).toBe('error Validation: Selectionnez une categorie de charge.');
    dispatch({ type: 'associationChanged', change: { kind: 'rent', tenantId: 7, lotId: 99, note: '' } });
    const saving = p.actions.saveAssociation();
    await settled();
    p.rowsOf(3).resolve([txn(30)]);
    await saving;
    expect(p.calls).toEqual([[30, 7, 12, null, null, 'rent']]);
    expect(p.notices.at(-1)).toBe('success Association: Association manuelle enregistree.');
  });
});
