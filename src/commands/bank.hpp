#pragma once
// Bank statements: the import of a normalised statement into an account, the
// imports and their transactions, the matching rules, and the reset of all
// imported bank data. Bank data belongs to no owner.

#include <cstdint>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "services/bank_records.hpp"
#include "services/texts/bank.hpp"

namespace fw {

Result<BankImportResult> import_bank_csv(AppState& state, std::string account_label, std::string csv_content);
Result<std::vector<BankStatementImport>> list_bank_imports(AppState& state);
Result<void> reset_bank_data(AppState& state);
Result<std::vector<BankTransaction>> list_bank_transactions(AppState& state, std::int64_t import_id);
Result<std::vector<BankMatchingRule>> list_bank_matching_rules(AppState& state);

}  // namespace fw
