#pragma once
// The cash-flow projection of the active owner: each coming month the rents
// due this month against a twelfth of the planned cost of unfinished works,
// stored as the 'base' scenario and exported as a PDF or XLSX file.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct CashflowMonth {
  std::string month;  // "YYYY-MM"
  // Doubles: a twelfth of the works' cost keeps its fractions of a cent, and
  // the interface receives the figures unrounded.
  double inflow = 0;
  double outflow = 0;
  double net = 0;
};
FW_RECORD(CashflowMonth, month, inflow, outflow, net)

// The horizon in months: 12 when none is asked, else limited to 1..24.
std::int64_t clamp_cashflow_horizon(std::optional<std::int64_t> months);

// `months` rows from the month of `today` on, every one with the same figures:
// the rents due that month by the owner's tenants (deleted ones included) and a twelfth
// of the planned cost of the owner's buildings' unfinished works, unrounded.
// A failed query is the error. Writes nothing.
Result<std::vector<CashflowMonth>> compute_cashflow_projection(Database& db, std::int64_t owner, std::int64_t months,
                                                               std::chrono::year_month_day today);

// build_cashflow_projection on the local date `today`.
Result<std::vector<CashflowMonth>> build_cashflow_projection_at(Database& db, std::optional<std::int64_t> months,
                                                                std::chrono::year_month_day today);

Result<std::vector<CashflowMonth>> build_cashflow_projection(AppState& state, std::optional<std::int64_t> months);
Result<std::string> export_cashflow_projection_pdf(AppState& state, std::optional<std::int64_t> months,
                                                   std::optional<std::string> target_dir);
Result<std::string> export_cashflow_projection_excel(AppState& state, std::optional<std::int64_t> months,
                                                     std::optional<std::string> target_dir);

}  // namespace fw
