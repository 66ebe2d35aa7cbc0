// What the bank page holds while it is shown, and how each answer and each choice changes it:
// the imports and the one chosen, the operations of that import, the lists the matching dialogs
// choose from, the rules, and the open detail, association and rule edit. The sections draw
// it; `bankActions` runs the commands and feeds this reducer.
import type {
  BankMatchingRule,
  BankStatementImport,
  BankTransaction,
  BankTransactionDetail,
  ChargeCategory,
  Locataire,
  Lot,
} from '../../api';
import { initialAssociationKind } from './bankModel';

/** The lists the matching dialogs choose from, read when the page opens. */
export interface BankReferences {
  tenants: Locataire[];
  lots: Lot[];
  categories: ChargeCategory[];
}

/** The manual association being filled in. */
export interface Association {
  txn: BankTransaction;
  kind: string;
  tenantId: number | null;
  lotId: number | null;
  categoryId: number | null;
  note: string;
}

/** What the association dialog's fields change. */
export type AssociationChange = Partial<Omit<Association, 'txn'>>;

/** What the rule dialog's fields change. */
export type RuleChange = Partial<Omit<BankMatchingRule, 'id'>>;

export interface BankState {
  imports: BankStatementImport[];
  /** The import chosen in the list; its operations may still be on their way. */
  selectedImportId: number | null;
  /** The operations shown, with the import they are of. */
  transactions: { importId: number | null; rows: BankTransaction[] };
  references: BankReferences;
  rules: BankMatchingRule[];
  detail: BankTransactionDetail | null;
  detailLoading: boolean;
  association: Association | null;
  editedRule: BankMatchingRule | null;
  importing: boolean;
  matching: boolean;
}

export const initialBankState: BankState = {
  imports: [],
  selectedImportId: null,
  transactions: { importId: null, rows: [] },
  references: { tenants: [], lots: [], categories: [] },
  rules: [],
  detail: null,
  detailLoading: false,
  association: null,
  editedRule: null,
  importing: false,
  matching: false,
};

export type BankAction =
  | { type: 'opened'; references: BankReferences; rules: BankMatchingRule[]; imports: BankStatementImport[] }
  | { type: 'importsLoaded'; imports: BankStatementImport[] }
  /** The user chose another import in the list; its operations are asked for. */
  | { type: 'importChosen'; importId: number }
  /** The operations of an import arrived: that import is the chosen one. */
  | { type: 'transactionsLoaded'; importId: number; rows: BankTransaction[] }
  /** The operations of a chosen import could not be read: the list goes back to the import it shows. */
  | { type: 'choiceFailed' }
  | { type: 'cleared' }
  | { type: 'rulesLoaded'; rules: BankMatchingRule[] }
  | { type: 'busy'; what: 'importing' | 'matching'; busy: boolean }
  | { type: 'detailRequested' }
  | { type: 'detailLoaded'; detail: BankTransactionDetail }
  | { type: 'detailFailed' }
  | { type: 'detailClosed' }
  | { type: 'associationOpened'; txn: BankTransaction }
  | { type: 'associationChanged'; change: AssociationChange }
  | { type: 'associationClosed' }
  | { type: 'ruleEditOpened'; rule: BankMatchingRule }
  | { type: 'ruleEditChanged'; change: RuleChange }
  | { type: 'ruleEditClosed' };

export function bankReducer(state: BankState, action: BankAction): BankState {
  switch (action.type) {
    case 'opened':
      return { ...state, references: action.references, rules: action.rules, imports: action.imports };
    case 'importsLoaded':
      return { ...state, imports: action.imports };
    case 'importChosen':
      return { ...state, selectedImportId: action.importId };
    case 'transactionsLoaded':
      return {
        ...state,
        selectedImportId: action.importId,
        transactions: { importId: action.importId, rows: action.rows },
      };
    case 'choiceFailed':
      return { ...state, selectedImportId: state.transactions.importId };
    case 'cleared':
      return { ...state, imports: [], selectedImportId: null, transactions: { importId: null, rows: [] } };
    case 'rulesLoaded':
      return { ...state, rules: action.rules };
    case 'busy':
      return { ...state, [action.what]: action.busy };
    case 'detailRequested':
      return { ...state, detailLoading: true };
    case 'detailLoaded':
      return { ...state, detailLoading: false, detail: action.detail };
    case 'detailFailed':
      return { ...state, detailLoading: false };
    case 'detailClosed':
      return { ...state, detail: null };
    case 'associationOpened': {
      const txn = action.txn;
      return {
        ...state,
        association: {
          txn,
          kind: initialAssociationKind(txn),
          tenantId: null,
          lotId: null,
          categoryId: null,
          note: '',
        },
      };
    }
    case 'associationChanged':
      return state.association ? { ...state, association: { ...state.association, ...action.change } } : state;
    case 'associationClosed':
      return { ...state, association: null };
    case 'ruleEditOpened':
      return { ...state, editedRule: { ...action.rule } };
    case 'ruleEditChanged':
      return state.editedRule ? { ...state, editedRule: { ...state.editedRule, ...action.change } } : state;
    case 'ruleEditClosed':
      return { ...state, editedRule: null };
  }
}

/** The operations to show: those of the chosen import once they are in, none while they come. */
export function shownTransactions(state: BankState): BankTransaction[] {
  return state.transactions.importId === state.selectedImportId ? state.transactions.rows : [];
}

/** Whether the chosen import's operations are still on their way. */
export function transactionsComing(state: BankState): boolean {
  return state.selectedImportId !== null && state.transactions.importId !== state.selectedImportId;
}

/** The lot of the association's tenant, which then fixes the lot; null when no tenant with a lot is chosen. */
export function associationTenantLot(state: BankState): number | null {
  const tenantId = state.association?.tenantId;
  if (tenantId == null) return null;
  return state.references.tenants.find((t) => t.id === tenantId)?.lot_id ?? null;
}
