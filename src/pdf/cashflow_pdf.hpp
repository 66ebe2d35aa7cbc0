#pragma once
// The cash-flow projection as a one-page A4 document: the horizon's totals,
// then one line per month, drawn through the shared PDF writer.

#include <string>
#include <string_view>
#include <vector>

#include "util/record.hpp"
#include "util/result.hpp"

namespace fw {

struct CashflowMonth {
  std::string month;  // "YYYY-MM"
  double inflow = 0;
  double outflow = 0;
  double net = 0;
};
FW_RECORD(CashflowMonth, month, inflow, outflow, net)

// The horizon's totals, summed from the unrounded months, in a row without a month.
CashflowMonth cashflow_totals(const std::vector<CashflowMonth>& rows);

// The whole document in memory, `generated_line` under its title.
Result<std::string> render_cashflow_pdf(const std::vector<CashflowMonth>& rows, std::string_view generated_line);

}  // namespace fw
