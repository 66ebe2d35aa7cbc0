import { invoke } from './invoke';

export interface RentRevisionPreview {
  bail_id: number;
  locataire_id: number;
  locataire_nom: string;
  old_rent: number;
  reference_irl: number;
  new_irl: number;
  new_rent: number;
}

export interface ArrearsCase {
  id: number;
  locataire_id: number;
  locataire_nom: string;
  mois: string;
  amount_due: number;
  severity: string;
  status: string;
  open_date: string;
}

export interface BankImportResult {
  import_id: number;
  imported_count: number;
  matched_count: number;
  duplicate_count: number;
  /** Data lines (from 1, after the header) the import refused; empty from the matching. */
  rejected_lines: number[];
}

export interface BankStatementImport {
  id: number;
  bank_account_id: number;
  file_name: string;
  row_count: number;
  status: string;
  imported_at: string;
}

export interface BankTransaction {
  id: number;
  txn_date: string;
  label: string;
  reference: string;
  amount_cents: number;
  matched_status: string;
}

export interface BankTransactionDetail {
  txn_id: number;
  txn_date: string;
  label: string;
  reference: string;
  amount_cents: number;
  matched_status: string;
  reason: string;
  locataire_nom: string | null;
  mois: string | null;
  lot_reference: string | null;
  charge_category: string | null;
  assignment_note: string | null;
}

export interface BankMatchingRule {
  id: number;
  keyword: string;
  target_status: string;
  assignment_type: string;
  charge_category_id: number | null;
  active: boolean;
  created_at: string;
}

export interface CalendarEvent {
  id: number;
  event_type: string;
  title: string;
  due_date: string;
  status: string;
  source: string;
}

export interface ChargeCategory {
  id: number;
  code: string;
  label: string;
  recoverable_default: boolean;
}

export interface ChargeExpense {
  id: number;
  building_id: number | null;
  building_label: string | null;
  category_id: number | null;
  category_code: string | null;
  supplier_name: string;
  invoice_date: string;
  amount: number;
  recoverable_ratio: number;
  created_at: string;
}

export interface ChargeRegularization {
  id: number;
  bail_id: number;
  period_start: string;
  period_end: string;
  total_provision: number;
  total_expense: number;
  balance: number;
  status: string;
}

/** `source` is left out when not given, so the back end applies its default. */
export async function upsertIrlIndex(
  year: number,
  quarter: number,
  value: number,
  source?: string | null,
): Promise<null> {
  return invoke('upsert_irl_index', { year, quarter, value, source });
}

export async function previewRentRevision(bailId: number, newIrl: number): Promise<RentRevisionPreview> {
  return invoke('preview_rent_revision', { bailId, newIrl });
}

export async function applyRentRevision(bailId: number, newIrl: number, effectiveDate: string): Promise<null> {
  return invoke('apply_rent_revision', { bailId, newIrl, effectiveDate });
}

export async function listArrearsCases(): Promise<ArrearsCase[]> {
  return invoke('list_arrears_cases', {});
}

export async function syncArrearsFromLoyers(): Promise<number> {
  return invoke('sync_arrears_from_loyers', {});
}

export async function generateDueReminders(): Promise<number> {
  return invoke('generate_due_reminders', {});
}

export async function sendArrearsReminderEmails(): Promise<number> {
  return invoke('send_arrears_reminder_emails', {});
}

export async function importBankCsv(accountLabel: string, csvContent: string): Promise<BankImportResult> {
  return invoke('import_bank_csv', { accountLabel, csvContent });
}

export async function listBankImports(): Promise<BankStatementImport[]> {
  return invoke('list_bank_imports', {});
}

export async function resetBankData(): Promise<null> {
  return invoke('reset_bank_data', {});
}

export async function listBankTransactions(importId: number): Promise<BankTransaction[]> {
  return invoke('list_bank_transactions', { importId });
}

export async function getBankTransactionDetail(txnId: number): Promise<BankTransactionDetail> {
  return invoke('get_bank_transaction_detail', { txnId });
}

export async function autoMatchBankTransactions(importId: number): Promise<BankImportResult> {
  return invoke('auto_match_bank_transactions', { importId });
}

export async function setBankTransactionStatus(txnId: number, matchedStatus: string): Promise<null> {
  return invoke('set_bank_transaction_status', { txnId, matchedStatus });
}

export async function assignBankTransactionManual(
  txnId: number,
  locataireId?: number | null,
  lotId?: number | null,
  chargeCategoryId?: number | null,
  note?: string | null,
  assignmentType?: string | null,
): Promise<null> {
  return invoke('assign_bank_transaction_manual', {
    txnId,
    locataireId: locataireId ?? null,
    lotId: lotId ?? null,
    chargeCategoryId: chargeCategoryId ?? null,
    note: note ?? null,
    assignmentType: assignmentType ?? null,
  });
}

/** Rules made from the interface never carry a charge category. */
export async function createBankMatchingRule(
  keyword: string,
  targetStatus: string,
  assignmentType?: string | null,
): Promise<null> {
  return invoke('create_bank_matching_rule', {
    keyword,
    targetStatus,
    assignmentType: assignmentType ?? null,
    chargeCategoryId: null,
  });
}

export async function listBankMatchingRules(): Promise<BankMatchingRule[]> {
  return invoke('list_bank_matching_rules', {});
}

export async function updateBankMatchingRule(
  ruleId: number,
  keyword: string,
  targetStatus: string,
  assignmentType: string,
  chargeCategoryId?: number | null,
  active?: boolean,
): Promise<null> {
  return invoke('update_bank_matching_rule', {
    ruleId,
    keyword,
    targetStatus,
    assignmentType,
    chargeCategoryId: chargeCategoryId ?? null,
    active: active ?? true,
  });
}

export async function upsertCalendarEvent(eventType: string, title: string, dueDate: string): Promise<number> {
  return invoke('upsert_calendar_event', { eventType, title, dueDate });
}

/** `daysAhead` is left out when not given, so the back end applies its default. */
export async function listCalendarEvents(daysAhead?: number | null): Promise<CalendarEvent[]> {
  return invoke('list_calendar_events', { daysAhead });
}

export async function upsertChargeCategory(code: string, label: string, recoverableDefault: boolean): Promise<null> {
  return invoke('upsert_charge_category', { code, label, recoverableDefault });
}

export async function listChargeCategories(): Promise<ChargeCategory[]> {
  return invoke('list_charge_categories', {});
}

/** `buildingId` and `categoryId` are left out when not given. */
export async function addChargeExpense(
  buildingId: number | null | undefined,
  categoryId: number | null | undefined,
  supplierName: string,
  invoiceDate: string,
  amount: number,
  recoverableRatio: number,
): Promise<number> {
  return invoke('add_charge_expense', { buildingId, categoryId, supplierName, invoiceDate, amount, recoverableRatio });
}

export async function listChargeExpenses(): Promise<ChargeExpense[]> {
  return invoke('list_charge_expenses', {});
}

export async function computeChargeRegularization(
  bailId: number,
  periodStart: string,
  periodEnd: string,
  totalProvision: number,
): Promise<ChargeRegularization> {
  return invoke('compute_charge_regularization', { bailId, periodStart, periodEnd, totalProvision });
}

export async function listChargeRegularizations(): Promise<ChargeRegularization[]> {
  return invoke('list_charge_regularizations', {});
}
