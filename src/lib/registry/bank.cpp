#include "commands/bank.hpp"

#include "commands/bank_matching.hpp"
#include "lib/registry/registry.hpp"

namespace fw {

void register_bank_commands(CommandTable& table) {
  table.add("import_bank_csv", &import_bank_csv, {"accountLabel", "csvContent"});
  table.add("list_bank_imports", &list_bank_imports);
  table.add("reset_bank_data", &reset_bank_data);
  table.add("list_bank_transactions", &list_bank_transactions, {"importId"});
  table.add("list_bank_matching_rules", &list_bank_matching_rules);
  table.add("auto_match_bank_transactions", &auto_match_bank_transactions, {"importId"});
  table.add("get_bank_transaction_detail", &get_bank_transaction_detail, {"txnId"});
  table.add("set_bank_transaction_status", &set_bank_transaction_status, {"txnId", "matchedStatus"});
  table.add("assign_bank_transaction_manual", &assign_bank_transaction_manual,
            {"txnId", "locataireId", "lotId", "chargeCategoryId", "note", "assignmentType"});
  table.add("create_bank_matching_rule", &create_bank_matching_rule,
            {"keyword", "targetStatus", "assignmentType", "chargeCategoryId"});
  table.add("update_bank_matching_rule", &update_bank_matching_rule,
            {"ruleId", "keyword", "targetStatus", "assignmentType", "chargeCategoryId", "active"});
}

}  // namespace fw
