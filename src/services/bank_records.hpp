#pragma once
// The records and vocabularies of the bank tables, shared by the statement
// import, the review and the matching commands. Bank data belongs to no owner.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

// `bank_txn.matched_status` (and `bank_matching_rule.target_status`). The
// column holds any text: these are the values the program writes or knows.
namespace matched_status {
inline constexpr std::string_view kUnmatched = "unmatched";
inline constexpr std::string_view kUnrecognized = "unrecognized";
inline constexpr std::string_view kRentPaid = "rent_paid";
inline constexpr std::string_view kPartialPayment = "partial_payment";
inline constexpr std::string_view kRentGap = "rent_gap";
inline constexpr std::string_view kChargeDetected = "charge_detected";
inline constexpr std::string_view kMatchedManual = "matched_manual";
inline constexpr std::string_view kIgnored = "ignored";
inline constexpr std::string_view kDuplicate = "duplicate";
// Older values, left by the demo data.
inline constexpr std::string_view kMatched = "matched";
inline constexpr std::string_view kPartial = "partial";
}  // namespace matched_status

// `assignment_type` of assignments and rules; any other text is stored as given.
namespace assignment_type {
inline constexpr std::string_view kRent = "rent";
inline constexpr std::string_view kCharge = "charge";
inline constexpr std::string_view kOther = "other";
}  // namespace assignment_type

// The answer of the statement import and of the automatic matching.
struct BankImportResult {
  std::int64_t import_id = 0;
  std::int64_t imported_count = 0;
  std::int64_t matched_count = 0;
  std::int64_t duplicate_count = 0;
  // Data lines (from 1, after the header) refused by the import; empty from the matching.
  std::vector<std::int64_t> rejected_lines;
};
FW_RECORD(BankImportResult, import_id, imported_count, matched_count, duplicate_count, rejected_lines)

struct BankStatementImport {
  std::int64_t id = 0;
  std::int64_t bank_account_id = 0;
  std::string file_name;
  std::int64_t row_count = 0;
  std::string status;
  std::string imported_at;
};
FW_RECORD(BankStatementImport, id, bank_account_id, file_name, row_count, status, imported_at)

struct BankTransaction {
  std::int64_t id = 0;
  std::string txn_date;
  std::string label;
  std::string reference;
  AmountInCents amount_cents;
  std::string matched_status;
};
FW_RECORD(BankTransaction, id, txn_date, label, reference, amount_cents, matched_status)

struct BankMatchingRule {
  std::int64_t id = 0;
  std::string keyword;
  std::string target_status;
  std::string assignment_type;
  std::optional<std::int64_t> charge_category_id;
  bool active = false;  // true exactly when the stored value is 1
  std::string created_at;
};
FW_RECORD(BankMatchingRule, id, keyword, target_status, assignment_type, charge_category_id, active, created_at)

struct BankTransactionDetail {
  std::int64_t txn_id = 0;
  std::string txn_date;
  std::string label;
  std::string reference;
  AmountInCents amount_cents;
  std::string matched_status;
  std::string reason;
  std::optional<std::string> locataire_nom;
  std::optional<std::string> mois;
  std::optional<std::string> lot_reference;
  std::optional<std::string> charge_category;
  std::optional<std::string> assignment_note;
};
FW_RECORD(BankTransactionDetail, txn_id, txn_date, label, reference, amount_cents, matched_status, reason,
          locataire_nom, mois, lot_reference, charge_category, assignment_note)

}  // namespace fw
