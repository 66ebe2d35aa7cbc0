#pragma once
// The investment simulator: yields and cash-flow of a purchase project from
// its yearly figures, and the same written to a PDF or XLSX file.

#include <optional>
#include <string>
#include <string_view>

#include "services/app_state.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

inline constexpr std::string_view kPrixNonPositif = "Le prix d'acquisition doit etre positif.";

struct InvestmentMetrics {
  double yield_gross_percent = 0;
  double yield_net_percent = 0;
  Money monthly_cashflow;
  Money annual_cashflow;
};
FW_RECORD(InvestmentMetrics, yield_gross_percent, yield_net_percent, monthly_cashflow, annual_cashflow)

// The yearly figures of a project, in euros.
struct InvestmentProject {
  double purchase_price = 0;
  double annual_rent = 0;
  double annual_charges = 0;
  double annual_tax = 0;
  double annual_loan_cost = 0;
};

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
