#pragma once
// The annual statement as an A4 table: one line per month of the rent
// received, recoverable charges, expenses, total received and remainder, then
// the year's totals, drawn through the shared PDF writer.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "util/money.hpp"
#include "util/result.hpp"

namespace fw {

struct AnnualReportRow {
  std::string mois;
  Money loyers_encaisses;
  Money charges_recuperees_estimees;
  Money depenses_mensuelles;
  Money total_percu;
  Money reste_a_charge;
};

// Adds a row's five amounts to a running sum.
void add_amounts(AnnualReportRow& sum, const AnnualReportRow& row);

// A row's five amounts in column order.
std::array<Money, 5> amounts_of(const AnnualReportRow& row);

// The whole document in memory: the heading with `generated_line` on the first
// page, one line per month, continuation pages below 30 mm, the bold total
// block after the last line.
Result<std::string> render_annual_report_pdf(std::int32_t year, const std::vector<AnnualReportRow>& rows,
                                             std::string_view generated_line);

}  // namespace fw
