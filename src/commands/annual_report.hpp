#pragma once
// The annual statement: one line per month of the rent received, recoverable
// charges, expenses, total received and remainder, with the year's totals,
// exported as a new CSV, PDF or XLSX file of the report folder.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "pdf/annual_report_pdf.hpp"
#include "services/app_state.hpp"
#include "util/sqlite.hpp"

namespace fw {

// The year's months in text order, every owner and soft-deleted tenants
// included; a rent row whose tenant is gone is left out. Each tenant's current
// charges count once per rent row.
Result<std::vector<AnnualReportRow>> load_annual_report_rows(Database& db, std::int32_t year);

Result<std::string> export_annual_report_csv(AppState& state, std::int32_t year, std::optional<std::string> target_dir);
Result<std::string> export_annual_report_pdf(AppState& state, std::int32_t year, std::optional<std::string> target_dir);
Result<std::string> export_annual_report_excel(AppState& state, std::int32_t year,
                                               std::optional<std::string> target_dir);

}  // namespace fw
