/*
 * Stores a parsed statement as one import with its transactions, and lists or clears what was
 * stored. An import finds or creates the account by its label, adds the import row, then adds the
 * lines that refer to it. The counts come from what the database accepted, not from the number of
 * lines parsed.
 */
#include "commands/bank.hpp"

#include "services/bank_statement.hpp"

namespace fw {

Result<BankImportResult> import_bank_csv(AppState& state, std::string account_label, std::string csv_content) {
  // The size check and the parsing come before the lock, so a large text does not hold the
  // connection.
  if (csv_content.size() > kMaxStatementBytes) return fail(std::string(kStatementTooLargeText));
  const ParsedStatement statement = parse_statement(csv_content);

  FW_TRY_ASSIGN(db, lock_connection(state));
  // One transaction: a failure leaves no account, import or line behind.
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY_ASSIGN(account_id, db->query_optional<std::int64_t>("SELECT id FROM bank_account WHERE label = ?1 LIMIT 1",
                                                             account_label));
  if (!account_id) {
    FW_TRY(db->exec("INSERT INTO bank_account (label) VALUES (?1)", account_label));
    // Read at once: the import's own insert below replaces the last row id.
    account_id = db->last_insert_rowid();
  }
  FW_TRY(db->exec(R"sql(
    INSERT INTO bank_statement_import (bank_account_id, file_name, row_count, status)
    VALUES (?1, 'manual_csv', 0, 'imported'))sql",
                  *account_id));
  BankImportResult result;
  result.import_id = db->last_insert_rowid();

  // A known key is a duplicate: the unique key decides, in the same statement as the insert.
  FW_TRY_ASSIGN(insert, db->prepare(R"sql(
    INSERT INTO bank_txn (import_id, txn_date, label, reference, amount_cents, txn_hash)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6)
    ON CONFLICT (txn_hash) DO NOTHING)sql"));
  for (const auto& line : statement.lines) {
    FW_TRY(insert.run(result.import_id, line.date, line.label, line.reference, line.amount_cents, line.key));
    // A skipped insert changes 0 rows. Of five lines with two known keys, three count as imported
    // and two as duplicates; a key repeated within the statement is a duplicate too.
    if (db->changes() == 1)
      ++result.imported_count;
    else
      ++result.duplicate_count;
  }
  // The row was created with 0 because the count is known only after the loop; duplicates are not
  // in it.
  FW_TRY(db->exec("UPDATE bank_statement_import SET row_count = ?1 WHERE id = ?2", result.imported_count,
                  result.import_id));
  FW_TRY(tx.commit());
  result.rejected_lines = statement.rejected_lines;
  return result;
}

Result<std::vector<BankStatementImport>> list_bank_imports(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return db->query_all<BankStatementImport>(R"sql(
    SELECT id, bank_account_id, file_name, row_count, status, COALESCE(imported_at, CURRENT_TIMESTAMP) AS imported_at
      FROM bank_statement_import
     ORDER BY id DESC
     LIMIT 50)sql");
}

Result<void> reset_bank_data(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // Rent months paid from these transactions would be paid again by a new import.
  FW_TRY_ASSIGN(paid_rent, db->query_one<bool>(R"sql(
    SELECT EXISTS (SELECT 1 FROM payment_match WHERE status = 'validated' AND loyer_id IS NOT NULL))sql"));
  // A validated match without a rent month does not block the reset.
  if (paid_rent) return fail(std::string(kBankResetRefusedText));
  // The rent matches go with their transactions (ON DELETE CASCADE).
  FW_TRY(db->exec("DELETE FROM bank_txn_assignment"));
  // Transactions go before the imports they refer to. Accounts and matching rules stay, so a later
  // import under the same label reuses its account.
  FW_TRY(db->exec("DELETE FROM bank_txn"));
  FW_TRY(db->exec("DELETE FROM bank_statement_import"));
  FW_TRY(tx.commit());
  return {};
}

// An unknown import id gives an empty list, not an error.
Result<std::vector<BankTransaction>> list_bank_transactions(AppState& state, std::int64_t import_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return db->query_all<BankTransaction>(R"sql(
    SELECT id, txn_date, label, reference, amount_cents, matched_status
      FROM bank_txn
     WHERE import_id = ?1
     ORDER BY id DESC)sql",
                                        import_id);
}

Result<std::vector<BankMatchingRule>> list_bank_matching_rules(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Active means exactly 1, for the order as for the flag.
  return db->query_all<BankMatchingRule>(R"sql(
    SELECT id, keyword, target_status, assignment_type, charge_category_id, active = 1 AS active, created_at
      FROM bank_matching_rule
     ORDER BY active = 1 DESC, id DESC)sql");
}

}  // namespace fw
