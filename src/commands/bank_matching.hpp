#pragma once
// Booking imported bank transactions: the automatic matching of an import,
// the review of one transaction (its explanation and links, its status), the
// manual assignment, and the keyword rules. Bank data belongs to no owner;
// only the rent months paid are the active owner's.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/app_state.hpp"
#include "services/bank_records.hpp"
#include "services/texts/bank_matching.hpp"

namespace fw {

Result<BankImportResult> auto_match_bank_transactions(AppState& state, std::int64_t import_id);
Result<BankTransactionDetail> get_bank_transaction_detail(AppState& state, std::int64_t txn_id);
Result<void> set_bank_transaction_status(AppState& state, std::int64_t txn_id, std::string matched_status);
Result<void> assign_bank_transaction_manual(AppState& state, std::int64_t txn_id,
                                            std::optional<std::int64_t> locataire_id,
                                            std::optional<std::int64_t> lot_id,
                                            std::optional<std::int64_t> charge_category_id,
                                            std::optional<std::string> note,
                                            std::optional<std::string> assignment_type);
Result<void> create_bank_matching_rule(AppState& state, std::string keyword, std::string target_status,
                                       std::optional<std::string> assignment_type,
                                       std::optional<std::int64_t> charge_category_id);
Result<void> update_bank_matching_rule(AppState& state, std::int64_t rule_id, std::string keyword,
                                       std::string target_status, std::string assignment_type,
                                       std::optional<std::int64_t> charge_category_id, bool active);

// The explanation the detail gives of a status.
std::string_view matched_status_reason(std::string_view status);

}  // namespace fw
