/*
 * Registers the commands for charge categories, expenses and regularizations.
 */
#include "commands/charges.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_charges_commands(CommandTable& table) {
  table.add("list_charge_categories", &list_charge_categories);
  table.add("upsert_charge_category", &upsert_charge_category, {"code", "label", "recoverableDefault"});
  table.add("list_charge_expenses", &list_charge_expenses);
  // The ratio is given for the single expense, whereas a category carries recoverableDefault.
  table.add("add_charge_expense", &add_charge_expense,
            {"buildingId", "categoryId", "supplierName", "invoiceDate", "amount", "recoverableRatio"});
  // Takes a bail and a period, not a list of expenses; the only amount the caller passes is
  // totalProvision.
  table.add("compute_charge_regularization", &compute_charge_regularization,
            {"bailId", "periodStart", "periodEnd", "totalProvision"});
  table.add("list_charge_regularizations", &list_charge_regularizations);
}

}  // namespace fw
