/*
 * Books imported transactions against rent and charges, either by an automatic run over one import
 * or by hand for one transaction. Work that touches several tables runs in one immediate
 * transaction on the locked connection, and an early return leaves it uncommitted. Receipts follow
 * only after the automatic run has committed and released the connection, so a failed receipt
 * cannot undo a payment. The detail view reads the same tables back and turns the stored status
 * into an explanation.
 */
#include "commands/bank_matching.hpp"

#include <set>
#include <utility>
#include <vector>

#include "services/bank_matching.hpp"
#include "services/owner_scope_service.hpp"
#include "services/receipt_service.hpp"
#include "services/texts/bank_matching.hpp"
#include "services/texts/shared.hpp"
#include "util/folding.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

struct TxnRow {
  std::string txn_date;
  std::string label;
  std::string reference;
  AmountInCents amount_cents;
  std::string matched_status;
};
FW_RECORD(TxnRow, txn_date, label, reference, amount_cents, matched_status)

struct AssignmentRow {
  // The joined columns are optional because the query uses left joins: an assignment may have no
  // tenant, lot or category.
  std::optional<std::int64_t> locataire_id;
  std::optional<std::string> locataire_nom;
  std::optional<std::string> lot_reference;
  std::optional<std::string> charge_category;
  std::optional<std::string> note;
};
FW_RECORD(AssignmentRow, locataire_id, locataire_nom, lot_reference, charge_category, note)

struct RentMatchRow {
  std::optional<std::string> locataire_nom;
  std::optional<std::string> mois;
  std::optional<std::string> lot_reference;
};
FW_RECORD(RentMatchRow, locataire_nom, mois, lot_reference)

// Receipts of the months a run settled, generated after its commit. A receipt
// already sent or archived stays as it is; each month is rendered once.
void issue_settled_receipts(AppState& state, std::int64_t owner,
                            const std::vector<std::pair<std::int64_t, std::string>>& settled) {
  // Nothing is returned: the payments are already committed, so a problem here only means fewer
  // receipts.
  if (settled.empty()) return;
  std::vector<std::pair<std::int64_t, std::string>> due;
  ReceiptSource source;
  {
    // The connection is held for this block only. It gathers the receipt source and the months
    // still due; the rendering below is given the state and runs without this lock.
    auto db = lock_connection(state);
    if (!db) return;
    auto read = read_receipt_source(**db, owner, state.default_documents_dir);
    if (!read || !read->landlord) return;  // nothing to print without a landlord
    source = std::move(*read);
    for (const auto& [locataire_id, mois] : settled) {
      auto etat = (*db)->query_optional<std::int64_t>(
          "SELECT etat_id FROM quittance WHERE locataire_id = ?1 AND mois = ?2", locataire_id, mois);
      // A failed query skips the month. A month without a quittance row is a successful, empty
      // result and goes on to be rendered.
      if (!etat) continue;
      if (*etat && (**etat == kEtatEnvoyee || **etat == kEtatArchivee)) continue;
      due.emplace_back(locataire_id, mois);
    }
  }
  // Done once for the whole run, before the loop, since each receipt uses the same source.
  prepare_signature(source);
  // A receipt that cannot be made leaves the payment booked; the next month follows.
  for (const auto& [locataire_id, mois] : due) (void)generate_receipt(state, source, locataire_id, mois);
}

}  // namespace

// Tests the known statuses one by one. Any other text, such as a free status stored by
// set_bank_transaction_status, gets the "to check" explanation.
std::string_view matched_status_reason(std::string_view status) {
  using namespace matched_status;
  if (status == kRentPaid) return kReasonRentPaid;
  if (status == kPartialPayment) return kReasonPartialPayment;
  if (status == kRentGap) return kReasonRentGap;
  if (status == kMatchedManual) return kReasonMatchedManual;
  if (status == kChargeDetected) return kReasonChargeDetected;
  if (status == kDuplicate) return kReasonDuplicate;
  if (status == kIgnored) return kReasonIgnored;
  if (status == kMatched) return kReasonMatched;
  if (status == kUnrecognized) return kReasonUnrecognized;
  return kReasonToCheck;
}

// Runs the matching with the default options and returns its counts. The run and the owner are
// declared outside the block because the receipts need them after the connection is released.
Result<BankImportResult> auto_match_bank_transactions(AppState& state, std::int64_t import_id) {
  MatchRun run;
  std::int64_t owner = 0;
  {
    FW_TRY_ASSIGN(db, lock_connection(state));
    FW_TRY_ASSIGN(active, resolve_active_owner(*db));
    owner = active;
    // One transaction: a failure leaves every table as it was and no receipt is made.
    FW_TRY_ASSIGN(tx, db->begin_immediate());
    FW_TRY_ASSIGN(done, match_import(*db, owner, import_id, MatchOptions{}));
    FW_TRY(tx.commit());
    // Handed over only after the commit, so the settled months passed on below are months really
    // booked.
    run = std::move(done);
  }
  issue_settled_receipts(state, owner, run.settled);
  return run.result;
}

// A manual assignment takes precedence: when the transaction has one, its links are returned and
// the rent matches are not read. Without either, the links stay empty and only the transaction and
// its explanation are given.
Result<BankTransactionDetail> get_bank_transaction_detail(AppState& state, std::int64_t txn_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(
      found,
      db->query_optional<TxnRow>(
          "SELECT txn_date, label, reference, amount_cents, matched_status FROM bank_txn WHERE id = ?1", txn_id));
  if (!found) return fail(std::string(kBankTxnNotFoundText));
  const TxnRow& txn = *found;
  // Designated initialisers follow the order in which the members are declared, so a new member
  // has to be placed accordingly. The links start empty and are filled below.
  BankTransactionDetail detail{.txn_id = txn_id,
                               .txn_date = txn.txn_date,
                               .label = txn.label,
                               .reference = txn.reference,
                               .amount_cents = txn.amount_cents,
                               .matched_status = txn.matched_status,
                               .reason = std::string(matched_status_reason(txn.matched_status)),
                               .locataire_nom = {},
                               .mois = {},
                               .lot_reference = {},
                               .charge_category = {},
                               .assignment_note = {}};

  // Left joins keep the assignment even when a linked row is gone; the note then still shows. At
  // most one row can come back, as the manual assignment keeps one per transaction.
  FW_TRY_ASSIGN(assignment, db->query_optional<AssignmentRow>(R"sql(
    SELECT a.locataire_id, l.nom AS locataire_nom, lt.reference_code AS lot_reference, c.label AS charge_category,
           a.note
      FROM bank_txn_assignment a
      LEFT JOIN locataire l ON l.id = a.locataire_id
      LEFT JOIN lot lt ON lt.id = a.lot_id
      LEFT JOIN charge_category c ON c.id = a.charge_category_id
     WHERE a.bank_txn_id = ?1)sql",
                                                              txn_id));
  if (assignment) {
    detail.locataire_nom = assignment->locataire_nom;
    detail.lot_reference = assignment->lot_reference;
    detail.charge_category = assignment->charge_category;
    detail.assignment_note = assignment->note;
    // The tenant's rent month of the transaction's own month.
    const auto key = matching_month_key_now(txn.label, txn.txn_date);
    // The month is looked up, not assumed: it appears only when the tenant has a rent row for that
    // key. No key or no tenant name leaves it empty.
    if (assignment->locataire_id && assignment->locataire_nom && key) {
      FW_TRY_ASSIGN(
          mois, db->query_optional<std::string>("SELECT mois FROM loyer_mensuel WHERE locataire_id = ?1 AND mois = ?2",
                                                *assignment->locataire_id, *key));
      detail.mois = std::move(mois);
    }
    return detail;
  }

  // The newest match wins, by highest id. The inner joins drop matches without a rent month or
  // tenant. The lot here is the tenant's current one, whereas an assignment names its own lot.
  FW_TRY_ASSIGN(match, db->query_optional<RentMatchRow>(R"sql(
    SELECT l.nom AS locataire_nom, lm.mois, lt.reference_code AS lot_reference
      FROM payment_match pm
      JOIN loyer_mensuel lm ON lm.id = pm.loyer_id
      JOIN locataire l ON l.id = lm.locataire_id
      LEFT JOIN lot lt ON lt.id = l.lot_id
     WHERE pm.bank_txn_id = ?1
     ORDER BY pm.id DESC
     LIMIT 1)sql",
                                                        txn_id));
  if (match) {
    detail.locataire_nom = match->locataire_nom;
    detail.mois = match->mois;
    detail.lot_reference = match->lot_reference;
  }
  return detail;
}

// Changes the status alone; assignments, rent matches and expenses stay as they are.
Result<void> set_bank_transaction_status(AppState& state, std::int64_t txn_id, std::string matched_status) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY(db->exec("UPDATE bank_txn SET matched_status = ?1 WHERE id = ?2", matched_status, txn_id));
  // SQLite counts a row the WHERE clause finds even if its value stays the same, so 0 means the id
  // is unknown.
  if (db->changes() == 0) return fail(std::string(kBankTxnNotFoundText));
  return {};
}

// Checks the transaction, tenant and lot first, then writes the assignment, the status and, for a
// charge, the expense. The commit comes last, so a failure at any step keeps none of them.
Result<void> assign_bank_transaction_manual(AppState& state, std::int64_t txn_id,
                                            std::optional<std::int64_t> locataire_id,
                                            std::optional<std::int64_t> lot_id,
                                            std::optional<std::int64_t> charge_category_id,
                                            std::optional<std::string> note, std::optional<std::string> type) {
  const std::string kind = type.value_or(std::string(assignment_type::kOther));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY_ASSIGN(found, db->query_optional<BankTxnRef>(
                           "SELECT txn_date, label, amount_cents, txn_hash FROM bank_txn WHERE id = ?1", txn_id));
  if (!found) return fail(std::string(kBankTxnNotFoundText));
  const BankTxnRef& txn = *found;
  // Both links are optional, but one that is given must be a live row of the active owner.
  if (locataire_id) FW_TRY(require_live_locataire(*db, *locataire_id, owner));
  if (lot_id) FW_TRY(require_live_row(*db, "lot", *lot_id, owner, kLotNotFoundText));

  // The type decides the status: rent gives kRentPaid, charge gives kChargeDetected, and a missing
  // or different type keeps kMatchedManual. Rent changes only the assignment and the status here;
  // a charge also goes on to the expense.
  std::string_view status = matched_status::kMatchedManual;
  if (kind == assignment_type::kRent) status = matched_status::kRentPaid;
  if (kind == assignment_type::kCharge) status = matched_status::kChargeDetected;

  // A second assignment of the same transaction replaces the first entirely: if the first named a
  // tenant and the second names only a lot, the tenant is cleared. A missing note is stored as
  // empty text.
  FW_TRY(db->exec(R"sql(
    INSERT INTO bank_txn_assignment (bank_txn_id, locataire_id, lot_id, charge_category_id, assignment_type, note)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6)
    ON CONFLICT (bank_txn_id) DO UPDATE
       SET locataire_id = excluded.locataire_id, lot_id = excluded.lot_id,
           charge_category_id = excluded.charge_category_id, assignment_type = excluded.assignment_type,
           note = excluded.note, assigned_at = CURRENT_TIMESTAMP)sql",
                  txn_id, locataire_id, lot_id, charge_category_id, kind, note.value_or(std::string())));
  FW_TRY(db->exec("UPDATE bank_txn SET matched_status = ?1 WHERE id = ?2", status, txn_id));
  if (kind == assignment_type::kCharge) {
    FW_TRY_ASSIGN(outcome, create_charge_expense_from_txn(*db, txn, lot_id, charge_category_id));
    // An unreadable date is the one outcome refused, and it drops the assignment and status just
    // written. Other outcomes go on to the commit.
    if (outcome == ExpenseOutcome::kUnreadableDate) return fail(unreadable_txn_date_text(txn.txn_date));
  }
  return tx.commit();
}

Result<void> create_bank_matching_rule(AppState& state, std::string keyword, std::string target_status,
                                       std::optional<std::string> type,
                                       std::optional<std::int64_t> charge_category_id) {
  // The keyword is stored trimmed but not folded: "  loyer  " becomes "loyer", and accents are
  // kept. Folding serves only the blank test.
  const std::string trimmed_keyword = trimmed(keyword);
  // Matching compares folded texts: a keyword that folds to nothing visible is blank.
  if (!has_visible_text(fold_accents(trimmed_keyword))) return fail(std::string(kEmptyRuleKeyword));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY(db->exec(R"sql(
    INSERT INTO bank_matching_rule (keyword, target_status, assignment_type, charge_category_id, active)
    VALUES (?1, ?2, ?3, ?4, 1)
    ON CONFLICT (keyword, target_status) DO NOTHING)sql",
                  trimmed_keyword, trimmed(target_status), type.value_or(std::string(assignment_type::kOther)),
                  charge_category_id));
  // The unique pair is keyword and target status, so the same keyword with another status is a new
  // rule. An existing pair inserts nothing, which shows as 0 changes.
  if (db->changes() == 0) return fail(std::string(kRuleExists));
  return {};
}

// Overwrites every editable field of the rule, so the caller passes the unchanged ones too. A
// keyword and status pair that another rule holds breaks the unique key and comes back as the
// error of the UPDATE, not as kRuleExists.
Result<void> update_bank_matching_rule(AppState& state, std::int64_t rule_id, std::string keyword,
                                       std::string target_status, std::string type,
                                       std::optional<std::int64_t> charge_category_id, bool active) {
  const std::string trimmed_keyword = trimmed(keyword);
  // Matching compares folded texts: a keyword that folds to nothing visible is blank.
  if (!has_visible_text(fold_accents(trimmed_keyword))) return fail(std::string(kEmptyRuleKeyword));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY(db->exec(R"sql(
    UPDATE bank_matching_rule
       SET keyword = ?1, target_status = ?2, assignment_type = ?3, charge_category_id = ?4, active = ?5
     WHERE id = ?6)sql",
                  trimmed_keyword, trimmed(target_status), trimmed(type), charge_category_id, active ? 1 : 0, rule_id));
  // No row changed means that no rule has this id.
  if (db->changes() == 0) return fail(std::string(kRuleNotFoundText));
  return {};
}

}  // namespace fw
