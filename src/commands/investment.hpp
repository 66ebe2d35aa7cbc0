#pragma once
// The investment simulator: yields and cash-flow of a purchase project from
// its yearly figures, and the same written to a PDF or XLSX file.

#include <optional>
#include <string>
#include <string_view>

#include "pdf/investment_pdf.hpp"
#include "services/app_state.hpp"
#include "services/texts/investment.hpp"

namespace fw {

// Refuses a price of zero or below; the yields in percent and the cash-flows
// in euros, each rounded to two decimals, halves away from zero.
Result<InvestmentMetrics> investment_metrics(const InvestmentProject& project);

Result<InvestmentMetrics> compute_investment_metrics(AppState& state, double purchase_price, double annual_rent,
                                                     double annual_charges, double annual_tax, double annual_loan_cost);
Result<std::string> export_investment_simulation_pdf(AppState& state, double purchase_price, double annual_rent,
                                                     double annual_charges, double annual_tax, double annual_loan_cost,
                                                     std::optional<std::string> target_dir);
Result<std::string> export_investment_simulation_excel(AppState& state, double purchase_price, double annual_rent,
                                                       double annual_charges, double annual_tax,
                                                       double annual_loan_cost, std::optional<std::string> target_dir);

}  // namespace fw
