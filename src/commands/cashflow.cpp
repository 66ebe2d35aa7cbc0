/*
 * Projects a flat monthly cash flow for one owner from two database sums, then returns it, stores
 * it or writes it to a report. Building the projection resolves the owner, limits the horizon,
 * computes the rows and replaces the stored 'base' scenario. The two exports share a preparation
 * step that computes the same rows without storing them, then render to PDF or XLSX. Each public
 * call that takes the application state locks the connection first and holds it to the end, so the
 * inner functions expect a database already locked.
 */
#include "commands/cashflow.hpp"

#include <fmt/format.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>

#include "services/owner_scope_service.hpp"
#include "services/report_files.hpp"
#include "services/report_workbook.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"
#include "util/safe_files.hpp"

namespace fw {

namespace {

constexpr std::string_view kCashflowFileStem = "projection_tresorerie";
constexpr std::int64_t kDefaultHorizon = 12;
constexpr std::int64_t kMaxHorizon = 24;

// Pads the month to two digits: March 2025 gives "2025-03". The same text is the label of a row
// and the key matched against lm.mois, so changing its form would make the rent query find
// nothing.
std::string month_label(std::chrono::year_month month) {
  return fmt::format("{:04}-{:02}", static_cast<int>(month.year()), static_cast<unsigned>(month.month()));
}

// Runs with the connection already held; the owner already resolved.
Result<std::vector<CashflowMonth>> project(Database& db, std::int64_t owner, std::optional<std::int64_t> months) {
  return compute_cashflow_projection(db, owner, clamp_cashflow_horizon(months), local_calendar_today());
}

// Replaces the 'base' rows in one transaction. Nothing reads them back, so a
// failed write is dropped (rolled back) and the projection still answered.
void store_base_scenario(Database& db, const std::vector<CashflowMonth>& rows) {
  // The transaction is taken before the delete, so an early return at any point below leaves the
  // former 'base' rows in place rather than a partial set.
  auto tx = db.begin_immediate();
  if (!tx) return;
  if (!db.exec("DELETE FROM cashflow_projection WHERE scenario_name = 'base'")) return;
  for (const auto& row : rows) {
    if (!db.exec("INSERT INTO cashflow_projection (scenario_name, month, inflow, outflow, net) "
                 "VALUES ('base', ?1, ?2, ?3, ?4)",
                 row.month, row.inflow, row.outflow, row.net)) {
      return;
    }
  }
  (void)tx->commit();
}

// The sheet "Projection": heading, header row 5, one row per month, an empty
// row, then the bold total row.
Status fill_workbook(lxw_workbook* workbook, const std::vector<CashflowMonth>& rows) {
  // The sheet belongs to the workbook, so nothing here frees it, on success or on failure.
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Projection");
  if (sheet == nullptr) return fail(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));

  const ReportFormats formats = add_report_formats(workbook);

  FW_TRY(check_xlsx(worksheet_write_string(sheet, 0, 0, "Projection de tresorerie", formats.bold)));
  const std::string horizon = fmt::format("Horizon: {} mois", rows.size());
  FW_TRY(check_xlsx(worksheet_write_string(sheet, 1, 0, horizon.c_str(), nullptr)));
  const std::string generated = report_generated_line();
  FW_TRY(check_xlsx(worksheet_write_string(sheet, 2, 0, generated.c_str(), nullptr)));
  constexpr std::array<const char*, 4> kHeaders{"Mois", "Entrant", "Sortant", "Net"};
  for (std::size_t i = 0; i < kHeaders.size(); ++i) {
    FW_TRY(check_xlsx(worksheet_write_string(sheet, 4, static_cast<lxw_col_t>(i), kHeaders[i], formats.header)));
  }

  // Column 0 holds the label, so amount i goes to column i + 1: inflow in 1, outflow in 2, net in
  // 3.
  auto write_amounts = [&](lxw_row_t at, const std::array<double, 3>& amounts, lxw_format* format) -> Status {
    for (std::size_t i = 0; i < amounts.size(); ++i) {
      FW_TRY(check_xlsx(worksheet_write_number(sheet, at, static_cast<lxw_col_t>(i + 1), amounts[i], format)));
    }
    return {};
  };
  // Rows count from 0 here, so 5 is the line just under the header. With 12 months the data fills
  // 5 to 16, 17 stays empty and the total lands on 18.
  lxw_row_t at = 5;
  for (const auto& row : rows) {
    FW_TRY(check_xlsx(worksheet_write_string(sheet, at, 0, row.month.c_str(), nullptr)));
    FW_TRY(write_amounts(at, {row.inflow, row.outflow, row.net}, formats.amount));
    ++at;
  }
  ++at;
  // The totals come from the unrounded rows, not from the displayed cells, so they can differ by a
  // cent from a sum of the figures as shown.
  const CashflowMonth totals = cashflow_totals(rows);
  FW_TRY(check_xlsx(worksheet_write_string(sheet, at, 0, "TOTAL", formats.bold)));
  FW_TRY(write_amounts(at, {totals.inflow, totals.outflow, totals.net}, formats.total_amount));

  constexpr std::array<double, 4> kWidths{16, 15, 15, 15};
  for (std::size_t i = 0; i < kWidths.size(); ++i) {
    const auto col = static_cast<lxw_col_t>(i);
    FW_TRY(check_xlsx(worksheet_set_column(sheet, col, col, kWidths[i], nullptr)));
  }
  return set_report_printing(sheet, 4);
}

// The projection to export, its report folder and its file name.
struct CashflowExport {
  std::vector<CashflowMonth> rows;
  std::filesystem::path folder;
  std::string name;
};

// Does the work common to both exports. The owner and the rows are settled before the folder is
// prepared, so a failed query returns before the file system is touched.
Result<CashflowExport> prepare_export(AppState& state, Database& db, std::optional<std::int64_t> months,
                                      const std::optional<std::string>& target_dir, std::string_view extension) {
  FW_TRY_ASSIGN(owner, resolve_active_owner(db));
  FW_TRY_ASSIGN(rows, project(db, owner, months));
  FW_TRY_ASSIGN(folder, prepare_report_dir(target_dir, db, state.default_documents_dir));
  // Taken from the rows, not from the request, so the file name carries the limited horizon:
  // asking for 40 months yields 24 here.
  const auto horizon = static_cast<std::int64_t>(rows.size());
  std::string name = report_file_name(kCashflowFileStem, horizon, std::chrono::system_clock::now(), extension);
  return CashflowExport{std::move(rows), std::move(folder), std::move(name)};
}

}  // namespace

std::int64_t clamp_cashflow_horizon(std::optional<std::int64_t> months) {
  // An absent value means the default, while zero or a negative one is a real request and becomes
  // 1.
  if (!months) return kDefaultHorizon;
  return std::clamp<std::int64_t>(*months, 1, kMaxHorizon);
}

Result<std::vector<CashflowMonth>> compute_cashflow_projection(Database& db, std::int64_t owner, std::int64_t months,
                                                               std::chrono::year_month_day today) {
  // The day is dropped here: 31 January and 1 January give the same projection, and month steps
  // never meet a day that the target month lacks.
  const std::chrono::year_month current = today.year() / today.month();
  const std::string current_label = month_label(current);
  // Stored amounts are summed in whole cents, so that the sums are exact.
  static const std::string due_sql = fmt::format(R"sql(
    SELECT COALESCE(SUM({}), 0)
      FROM loyer_mensuel lm
      JOIN locataire l ON l.id = lm.locataire_id
     WHERE l.owner_id = ?1 AND lm.mois = ?2)sql",
                                                 sql_cents("lm.total_du"));
  // COALESCE turns the NULL that SUM gives over no rows into 0, so an owner with no rent this
  // month gets a zero inflow, not a read error.
  FW_TRY_ASSIGN(due_cents, db.query_one<std::int64_t>(due_sql, owner, current_label));
  static const std::string planned_sql = fmt::format(R"sql(
    SELECT COALESCE(SUM({}), 0)
      FROM travaux t
      JOIN immeuble i ON i.id = t.immeuble_id
     WHERE i.owner_id = ?1 AND t.statut <> 'termine')sql",
                                                     sql_cents("t.cout_prevu"));
  FW_TRY_ASSIGN(planned_cents, db.query_one<std::int64_t>(planned_sql, owner));
  // The twelfth is unrounded: a total over the horizon is rounded once, where it
  // is shown or written. The net is worked out over the year and divided once.
  const Money due = Money::from_cents(due_cents);
  // For example, rents of 1000 euros and works of 1200 give an outflow of 1200 / 12 = 100 and a
  // net of (12000 - 1200) / 12 = 900.
  const Money planned = Money::from_cents(planned_cents);
  const double inflow = due.euros();
  const double outflow = planned.twelfth_euros();
  const double net = (due * 12 - planned).twelfth_euros();

  std::vector<CashflowMonth> rows;
  // This function does not limit `months` itself. A negative count cast to an unsigned size would
  // ask for a huge reservation, so it is raised to 0, and the loop then adds no row.
  rows.reserve(static_cast<std::size_t>(std::max<std::int64_t>(months, 0)));
  for (std::int64_t i = 0; i < months; ++i) {
    // Adding months carries into the next year: 2025-11 plus 2 gives 2026-01.
    rows.push_back({month_label(current + std::chrono::months{i}), inflow, outflow, net});
  }
  return rows;
}

Result<std::vector<CashflowMonth>> build_cashflow_projection_at(Database& db, std::optional<std::int64_t> months,
                                                                std::chrono::year_month_day today) {
  FW_TRY_ASSIGN(owner, resolve_active_owner(db));
  FW_TRY_ASSIGN(rows, compute_cashflow_projection(db, owner, clamp_cashflow_horizon(months), today));
  // Comes after every step that can fail, so an error in the queries leaves the stored scenario as
  // it was.
  store_base_scenario(db, rows);
  return rows;
}

Result<std::vector<CashflowMonth>> build_cashflow_projection(AppState& state, std::optional<std::int64_t> months) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return build_cashflow_projection_at(*db, months, local_calendar_today());
}

Result<std::string> export_cashflow_projection_pdf(AppState& state, std::optional<std::int64_t> months,
                                                   std::optional<std::string> target_dir) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(target, prepare_export(state, *db, months, target_dir, ".pdf"));
  FW_TRY_ASSIGN(bytes, render_cashflow_pdf(target.rows, report_generated_line()));
  FW_TRY_ASSIGN(path, write_report_file(target.folder, target.name, bytes));
  return path_text(path);
}

Result<std::string> export_cashflow_projection_excel(AppState& state, std::optional<std::int64_t> months,
                                                     std::optional<std::string> target_dir) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(target, prepare_export(state, *db, months, target_dir, ".xlsx"));
  // The workbook is filled through a callback that borrows `target.rows`, so `target` must outlive
  // this call.
  FW_TRY_ASSIGN(path, write_report_workbook(target.folder, target.name, [&](lxw_workbook* workbook) {
                  return fill_workbook(workbook, target.rows);
                }));
  return path_text(path);
}

}  // namespace fw
