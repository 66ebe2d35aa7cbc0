/*
 * Registers the investment metrics and their PDF and Excel exports. The exports take the same five
 * figures in the same order as the metrics, with targetDir last, so a new figure concerns all
 * three key lists.
 */
#include "commands/investment.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_investment_commands(CommandTable& table) {
  table.add("compute_investment_metrics", &compute_investment_metrics,
            {"purchasePrice", "annualRent", "annualCharges", "annualTax", "annualLoanCost"});
  table.add("export_investment_simulation_pdf", &export_investment_simulation_pdf,
            {"purchasePrice", "annualRent", "annualCharges", "annualTax", "annualLoanCost", "targetDir"});
  table.add("export_investment_simulation_excel", &export_investment_simulation_excel,
            {"purchasePrice", "annualRent", "annualCharges", "annualTax", "annualLoanCost", "targetDir"});
}

}  // namespace fw
