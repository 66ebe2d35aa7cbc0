/*
 * Registers the annual report, cash flow and investment commands in one function: nine rows, three
 * for each subject. Names, handlers and keys are the same as in register_annual_report_commands,
 * register_cashflow_commands and register_investment_commands, so each row here has a counterpart
 * there to keep in step.
 */
#include "commands/annual_report.hpp"
#include "commands/cashflow.hpp"
#include "commands/investment.hpp"
#include "lib/registry/registry.hpp"

namespace fw {

void register_reports_commands(CommandTable& table) {
  table.add("export_annual_report_csv", &export_annual_report_csv, {"year", "targetDir"});
  table.add("export_annual_report_pdf", &export_annual_report_pdf, {"year", "targetDir"});
  table.add("export_annual_report_excel", &export_annual_report_excel, {"year", "targetDir"});
  table.add("build_cashflow_projection", &build_cashflow_projection, {"months"});
  table.add("export_cashflow_projection_pdf", &export_cashflow_projection_pdf, {"months", "targetDir"});
  table.add("export_cashflow_projection_excel", &export_cashflow_projection_excel, {"months", "targetDir"});
  table.add("compute_investment_metrics", &compute_investment_metrics,
            {"purchasePrice", "annualRent", "annualCharges", "annualTax", "annualLoanCost"});
  // The five figures keep the order used for the metrics above; targetDir comes after them.
  table.add("export_investment_simulation_pdf", &export_investment_simulation_pdf,
            {"purchasePrice", "annualRent", "annualCharges", "annualTax", "annualLoanCost", "targetDir"});
  table.add("export_investment_simulation_excel", &export_investment_simulation_excel,
            {"purchasePrice", "annualRent", "annualCharges", "annualTax", "annualLoanCost", "targetDir"});
}

}  // namespace fw
