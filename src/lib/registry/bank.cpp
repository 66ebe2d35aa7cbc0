/*
 * Registers the bank import and the lists that go with it; the import takes csvContent rather than
 * a path, and the reset takes no arguments.
 */
#include "commands/bank.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_bank_commands(CommandTable& table) {
  table.add("import_bank_csv", &import_bank_csv, {"accountLabel", "csvContent"});
  table.add("list_bank_imports", &list_bank_imports);
  table.add("reset_bank_data", &reset_bank_data);
  table.add("list_bank_transactions", &list_bank_transactions, {"importId"});
  table.add("list_bank_matching_rules", &list_bank_matching_rules);
}

}  // namespace fw
