#pragma once
// The investment simulation as a one-page A4 document: the project's yearly
// figures, then its yields and cash-flows, drawn through the shared PDF writer.

#include <string>
#include <string_view>

#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"

namespace fw {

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

// The whole document in memory, `generated_line` under its title.
Result<std::string> render_investment_pdf(const InvestmentProject& project, const InvestmentMetrics& metrics,
                                          std::string_view generated_line);

}  // namespace fw
