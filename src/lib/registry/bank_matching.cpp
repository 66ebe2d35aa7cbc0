/*
 * Registers the commands that match bank transactions, automatically or by hand, and those that
 * create and update the matching rules.
 */
#include "commands/bank_matching.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_bank_matching_commands(CommandTable& table) {
  table.add("auto_match_bank_transactions", &auto_match_bank_transactions, {"importId"});
  table.add("get_bank_transaction_detail", &get_bank_transaction_detail, {"txnId"});
  table.add("set_bank_transaction_status", &set_bank_transaction_status, {"txnId", "matchedStatus"});
  table.add("assign_bank_transaction_manual", &assign_bank_transaction_manual,
            {"txnId", "locataireId", "lotId", "chargeCategoryId", "note", "assignmentType"});
  table.add("create_bank_matching_rule", &create_bank_matching_rule,
            {"keyword", "targetStatus", "assignmentType", "chargeCategoryId"});
  // Takes the keys of create_bank_matching_rule in the same order, with ruleId put before them and
  // active after them.
  table.add("update_bank_matching_rule", &update_bank_matching_rule,
            {"ruleId", "keyword", "targetStatus", "assignmentType", "chargeCategoryId", "active"});
}

}  // namespace fw
