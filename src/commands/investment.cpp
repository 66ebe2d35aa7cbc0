/*
 * Computes the yields and cash-flows of a purchase and writes them to a PDF or a workbook. One
 * function does the arithmetic for the plain command and for both exports, so the same figures
 * give the same results everywhere. An export computes first, then locks the connection, settles
 * the folder and file name, and writes; a refused project thus ends before the database or the
 * disk is involved. The connection serves only to prepare the report folder.
 */
#include "commands/investment.hpp"

#include <fmt/format.h>
#include <xlsxwriter.h>

#include <array>
#include <chrono>
#include <utility>

#include "services/report_files.hpp"
#include "services/report_workbook.hpp"
#include "util/money.hpp"
#include "util/safe_files.hpp"

namespace fw {

namespace {

constexpr std::string_view kSimulationFileStem = "simulation_investissement";

// The sheet "Simulation": a header row, then the five figures and the four results.
Status fill_workbook(lxw_workbook* workbook, const InvestmentProject& project, const InvestmentMetrics& metrics) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Simulation");
  // libxlsxwriter signals this failure with a null pointer and no error code, so the text of its
  // memory error is used.
  if (sheet == nullptr) return fail(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
  const ReportFormats formats = add_report_formats(workbook);

  FW_TRY(check_xlsx(worksheet_write_string(sheet, 0, 0, "Indicateur", formats.header)));
  FW_TRY(check_xlsx(worksheet_write_string(sheet, 0, 1, "Valeur", formats.header)));
  // The order here is the order of the rows. Amounts held as Money are turned into euros, because
  // a cell takes a double.
  const std::array<std::pair<const char*, double>, 9> lines{{
      {"Prix d'achat", project.purchase_price},
      {"Loyer annuel", project.annual_rent},
      {"Charges annuelles", project.annual_charges},
      {"Fiscalite annuelle", project.annual_tax},
      {"Cout credit annuel", project.annual_loan_cost},
      {"Rendement brut (%)", metrics.yield_gross_percent},
      {"Rendement net (%)", metrics.yield_net_percent},
      {"Cashflow mensuel", metrics.monthly_cashflow.euros()},
      {"Cashflow annuel", metrics.annual_cashflow.euros()},
  }};
  // Rows count from zero and the header has row 0, so the nine lines fill rows 1 to 9.
  lxw_row_t at = 1;
  for (const auto& [label, value] : lines) {
    FW_TRY(check_xlsx(worksheet_write_string(sheet, at, 0, label, nullptr)));
    // Percentages are already multiplied by 100 and share the amount format: a yield of 6 % is the
    // number 6, not 0.06.
    FW_TRY(check_xlsx(worksheet_write_number(sheet, at, 1, value, formats.amount)));
    ++at;
  }
  // Widths are in characters: a wide column for the labels, a narrower one for the values.
  FW_TRY(check_xlsx(worksheet_set_column(sheet, 0, 0, 36, nullptr)));
  FW_TRY(check_xlsx(worksheet_set_column(sheet, 1, 1, 18, nullptr)));
  return set_report_printing(sheet, 0);
}

// The report folder and the file name, after the project's check.
struct SimulationTarget {
  std::filesystem::path folder;
  std::string name;
};

// The caller passes the connection it has locked. The name is built from the current time, and the
// extension is what distinguishes the two exports.
Result<SimulationTarget> prepare_export(AppState& state, Database& db, const std::optional<std::string>& target_dir,
                                        std::string_view extension) {
  FW_TRY_ASSIGN(folder, prepare_report_dir(target_dir, db, state.default_documents_dir));
  return SimulationTarget{folder, report_file_name(kSimulationFileStem, std::chrono::system_clock::now(), extension)};
}

}  // namespace

Result<InvestmentMetrics> investment_metrics(const InvestmentProject& project) {
  const double price = project.purchase_price;
  // Written as a negation so that NaN is refused too, which a test for price <= 0 would let
  // through. It also keeps zero out of the divisions below.
  if (!(price > 0)) return fail(std::string(kPrixNonPositif));
  FW_TRY_ASSIGN(rent, Money::from_input(project.annual_rent));
  FW_TRY_ASSIGN(charges, Money::from_input(project.annual_charges));
  FW_TRY_ASSIGN(tax, Money::from_input(project.annual_tax));
  FW_TRY_ASSIGN(loan, Money::from_input(project.annual_loan_cost));
  // A price of 200000, rent 12000, charges 1500, tax 900 and loan 7200 leave 2400: 6 % gross, 1.2
  // % net and 200 a month. Costs above the rent give negative results, which are not refused. The
  // monthly figure is rounded by itself, so twelve of them can miss the annual one: 1000 a year
  // gives 83.33, or 999.96.
  const Money net_income = rent - charges - tax - loan;
  return InvestmentMetrics{
      round_percent(project.annual_rent / price * 100),
      round_percent(net_income.euros() / price * 100),
      net_income.scaled(1, 12),
      net_income,
  };
}

Result<InvestmentMetrics> compute_investment_metrics(AppState& /*state*/, double purchase_price, double annual_rent,
                                                     double annual_charges, double annual_tax,
                                                     double annual_loan_cost) {
  // The values are matched to the struct by position, so their order must follow its fields.
  return investment_metrics({purchase_price, annual_rent, annual_charges, annual_tax, annual_loan_cost});
}

Result<std::string> export_investment_simulation_pdf(AppState& state, double purchase_price, double annual_rent,
                                                     double annual_charges, double annual_tax, double annual_loan_cost,
                                                     std::optional<std::string> target_dir) {
  const InvestmentProject project{purchase_price, annual_rent, annual_charges, annual_tax, annual_loan_cost};
  FW_TRY_ASSIGN(metrics, investment_metrics(project));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(target, prepare_export(state, *db, target_dir, ".pdf"));
  // The document is rendered completely in memory first, so a rendering error leaves no partly
  // written report.
  FW_TRY_ASSIGN(bytes, render_investment_pdf(project, metrics, report_generated_line()));
  FW_TRY_ASSIGN(path, write_report_file(target.folder, target.name, bytes));
  return path_text(path);
}

Result<std::string> export_investment_simulation_excel(AppState& state, double purchase_price, double annual_rent,
                                                       double annual_charges, double annual_tax,
                                                       double annual_loan_cost, std::optional<std::string> target_dir) {
  const InvestmentProject project{purchase_price, annual_rent, annual_charges, annual_tax, annual_loan_cost};
  FW_TRY_ASSIGN(metrics, investment_metrics(project));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(target, prepare_export(state, *db, target_dir, ".xlsx"));
  // The lambda borrows project and metrics by reference; both live until this function returns.
  FW_TRY_ASSIGN(path, write_report_workbook(target.folder, target.name, [&](lxw_workbook* workbook) {
                  return fill_workbook(workbook, project, metrics);
                }));
  return path_text(path);
}

}  // namespace fw
