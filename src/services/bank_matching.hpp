#pragma once
// Matching of imported bank transactions: reading labels and dates, scoring a
// rent month against a credit, booking the payment into the rent ledger, and
// the charge invoice made from a debit. Runs on the caller's hold of the
// connection, inside the caller's transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "services/bank_records.hpp"
#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

struct YearMonth {
  int year = 0;
  int month = 0;  // 1 to 12
};

// The year and month of a transaction date "YYYY-MM…" or "D/M/YYYY"; none for
// any other text.
std::optional<YearMonth> read_txn_month(std::string_view txn_date);

// The rent month a credit pays, "YYYY-MM". A month name in the folded label
// (a whole word; the first in calendar order) takes the year that puts it
// nearest the transaction date, or `current_year` when the date does not
// read; without a name, the date's own month; else none.
std::optional<std::string> matching_month_key(std::string_view folded_label, std::string_view txn_date,
                                              int current_year);

// The month key as the matching derives it today.
std::optional<std::string> matching_month_key_now(std::string_view label, std::string_view txn_date);

// The built-in charge word that starts a word of the folded label, if any.
std::optional<std::string_view> charge_keyword_in(std::string_view folded_label);

// Whether a folded credit label reads as a rent transfer.
bool has_rent_trigger(std::string_view folded_label);

// The word of a folded tenant name that the label is searched for: its first
// word that is not a civil title ("m.", "mme"…); empty when there is none.
std::string name_key_word(std::string_view folded_name);

// The points a credit's label gives a tenant's name: 40 for its key word, 20
// for the whole name (over 3 bytes).
int name_match_points(std::string_view folded_label, std::string_view folded_name, std::string_view key_word);

// The points of a rent month's key and amount due: 40 for the month, then
// 35, 25, 10 or -10 by the gap to the amount (1, 10, 50 euros).
int month_amount_points(const std::optional<std::string>& month_key, std::string_view mois, Money due, Money amount);

// The points of one rent month for one credit (-10 to 135); a match needs kMinMatchScore.
inline constexpr int kMinMatchScore = 25;
int rent_match_score(std::string_view folded_label, const std::optional<std::string>& month_key, std::string_view mois,
                     std::string_view folded_name, std::string_view key_word, Money due, Money amount);

// What a payment leaves on its month: within 1 € either way it is paid.
std::string_view rent_outcome(Money received, Money amount, Money due);

// The invoice day of a transaction date: "YYYY-MM-DD…" or "D/M/YYYY" naming a
// real day, as "YYYY-MM-DD"; none otherwise.
std::optional<std::string> expense_invoice_date(std::string_view txn_date);

// The payment date a booked transfer gives its month: the transaction's day as
// "YYYY-MM-DD" when its date names one (statements write "DD/MM/YYYY"), else
// the empty text, so that no impossible day is ever printed on a receipt.
std::string payment_day(std::string_view txn_date);

// A transaction as the expense and the assignment read it.
struct BankTxnRef {
  std::string txn_date;
  std::string label;
  AmountInCents amount_cents;
  std::string txn_hash;
};
FW_RECORD(BankTxnRef, txn_date, label, amount_cents, txn_hash)

enum class ExpenseOutcome { kWritten, kNotADebit, kUnreadableDate };

// The charge invoice of a debit: supplier the label, the invoice day of its
// date, its amount in euros, the building of `lot`, the recoverable ratio of
// `category` (0 unless its default is 1). Keyed by the transaction's hash: a
// second call updates the same invoice.
Result<ExpenseOutcome> create_charge_expense_from_txn(Database& db, const BankTxnRef& txn,
                                                      std::optional<std::int64_t> lot,
                                                      std::optional<std::int64_t> category);

// The same for the many debits of a run: each statement is prepared when first
// needed and kept, and one that cannot be prepared is tried again next time.
class ChargeExpenseWriter {
 public:
  explicit ChargeExpenseWriter(Database& db) : db_(&db) {}
  Result<ExpenseOutcome> write(const BankTxnRef& txn, std::optional<std::int64_t> lot,
                               std::optional<std::int64_t> category);

 private:
  Database* db_;
  std::optional<Statement> building_of_lot_;
  std::optional<Statement> recoverable_;
  std::optional<Statement> upsert_;
};

struct MatchRun {
  BankImportResult result;
  // (tenant, month) of every month a payment settled, in order, each once.
  std::vector<std::pair<std::int64_t, std::string>> settled;
};

struct MatchOptions {
  int current_year = 0;
  // Reads rules and rent months again for every transaction and recomputes
  // each payment's ledger at once, as a check on the rent book.
  bool reread_each_transaction = false;
};

// Matches the open transactions of one import for `owner`'s rent months.
// The caller holds a transaction: any error leaves it to roll back.
Result<MatchRun> match_import(Database& db, std::int64_t owner, std::int64_t import_id, const MatchOptions& options);

// The number of transactions of an import.
Result<std::int64_t> count_import_transactions(Database& db, std::int64_t import_id);

}  // namespace fw
