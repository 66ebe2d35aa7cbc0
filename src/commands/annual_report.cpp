/*
 * Turns the rent rows of one year into a new CSV, XLSX or PDF file and answers its path as text.
 * The three exports follow the same path: take the connection, settle the folder and the file
 * name, load the months with load_annual_report_rows, then build and write the content. The CSV
 * and the workbook add up their totals here with the same two helpers, amounts_of and add_amounts,
 * while the PDF renderer is handed the month rows alone. The first step that fails ends the export
 * with its error.
 */
#include "commands/annual_report.hpp"

#include <fmt/format.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "services/report_files.hpp"
#include "services/report_workbook.hpp"
#include "util/money.hpp"
#include "util/safe_files.hpp"

namespace fw {

namespace {

constexpr std::string_view kStatementFileStem = "releve_annuel";

// One rent row of the year, as stored.
struct RentRow {
  std::string mois;
  Money montant_locataire;
  Money montant_caf;
  // Comes from the tenant's row, not the month's: changing a tenant's charges also changes the
  // statements of past years.
  Money charges;
  // This amount and the two below are read as 0 when the stored value is null; the rent amounts
  // and the charges have no such default.
  Money total_depenses;
  Money total_percu;
  Money reste_a_charge;
};
// The query in load_annual_report_rows selects these same names in this order; a field added here
// needs its column there.
FW_RECORD(RentRow, mois, montant_locataire, montant_caf, charges, total_depenses, total_percu, reste_a_charge)

// The month text is the one free text of the file: a leading "'" keeps a
// spreadsheet from reading it as a formula, and quotes keep its ";" and line
// breaks inside the field.
std::string csv_month(std::string_view mois) {
  std::string text;
  // The empty test comes first because front() needs at least one character. "=A1" becomes "'=A1";
  // "2024-03" stays as it is.
  if (!mois.empty() && std::string_view("=+-@\t\r").find(mois.front()) != std::string_view::npos) text = "'";
  text += mois;
  if (text.find_first_of(";\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) {
    // A quote inside a quoted field is written twice: a"b;c comes out as "a""b;c".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

// The line already holds its first cell, so each amount brings its own ";" in front: five amounts
// complete the six columns of the header. The line break is added here too, so nothing may be
// appended to the row afterwards.
void append_amounts(std::string& line, const std::array<Money, 5>& amounts) {
  for (const Money& amount : amounts) {
    line += ';';
    line += format_amount_fr(amount.euros());
  }
  line += '\n';
}

// The sheet "Releve annuel": heading, header row, one row per month, the total row.
Status fill_workbook(lxw_workbook* workbook, std::int32_t year, const std::vector<AnnualReportRow>& rows) {
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, "Releve annuel");
  // A null sheet carries no error code, so the library's out-of-memory text is used.
  if (sheet == nullptr) return fail(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));

  const ReportFormats formats = add_report_formats(workbook);

  // The title, year included, across the table's six columns: alone in A1 it would be cut at B1.
  const std::string title = fmt::format("Releve annuel Fenwara {}", year);
  FW_TRY(check_xlsx(worksheet_merge_range(sheet, 0, 0, 0, 5, title.c_str(), formats.bold)));
  const std::string generated = report_generated_line();
  // Rows count from 0: the title is in row 0, this line in row 1, and row 2 stays blank above the
  // header.
  FW_TRY(check_xlsx(worksheet_write_string(sheet, 1, 0, generated.c_str(), nullptr)));
  constexpr std::array<const char*, 6> kHeaders{
      "Mois",        "Loyers encaisses", "Charges recuperees estimees", "Depenses mensuelles",
      "Total percu", "Reste a charge"};
  for (std::size_t i = 0; i < kHeaders.size(); ++i) {
    const auto col = static_cast<lxw_col_t>(i);
    FW_TRY(check_xlsx(worksheet_write_string(sheet, 3, col, kHeaders[i], formats.header)));
  }

  // Column 0 belongs to the month or to "TOTAL", so amount i goes to column i + 1. Amounts are
  // stored as numbers, not text, so the spreadsheet can calculate with them.
  auto write_amounts = [&](lxw_row_t at, const std::array<Money, 5>& amounts, lxw_format* format) -> Status {
    for (std::size_t i = 0; i < amounts.size(); ++i) {
      const auto col = static_cast<lxw_col_t>(i + 1);
      FW_TRY(check_xlsx(worksheet_write_number(sheet, at, col, amounts[i].euros(), format)));
    }
    return {};
  };
  lxw_row_t at = 4;
  AnnualReportRow totals;
  for (const auto& row : rows) {
    // Written as a string cell, a month that begins with "=" is not taken for a formula, so
    // csv_month is not needed here.
    FW_TRY(check_xlsx(worksheet_write_string(sheet, at, 0, row.mois.c_str(), nullptr)));
    FW_TRY(write_amounts(at, amounts_of(row), formats.amount));
    add_amounts(totals, row);
    ++at;
  }
  // Leaves a blank row above the total: twelve months fill rows 4 to 15, the loop ends at 16 and
  // the total goes to row 17.
  ++at;
  FW_TRY(check_xlsx(worksheet_write_string(sheet, at, 0, "TOTAL", formats.bold)));
  FW_TRY(write_amounts(at, amounts_of(totals), formats.total_amount));

  // One width per column, in the order of kHeaders; both lists must keep the same length.
  constexpr std::array<double, 6> kWidths{14, 18, 27, 20, 14, 16};
  for (std::size_t i = 0; i < kWidths.size(); ++i) {
    const auto col = static_cast<lxw_col_t>(i);
    FW_TRY(check_xlsx(worksheet_set_column(sheet, col, col, kWidths[i], nullptr)));
  }
  // The 3 is the header's row above: if the header moves, both must change.
  return set_report_printing(sheet, 3);
}

}  // namespace

Result<std::vector<AnnualReportRow>> load_annual_report_rows(Database& db, std::int32_t year) {
  // The months that begin with "<year>-": a range on the text, which an index on mois can serve.
  const std::string prefix = fmt::format("{}-", year);
  // "." is the character right after "-" in ASCII, so the range from "2024-" up to but not
  // including "2024." holds exactly the texts that begin with "2024-".
  const std::string past = fmt::format("{}.", year);
  FW_TRY_ASSIGN(lines, db.query_all<RentRow>(R"sql(
    SELECT lm.mois, lm.montant_locataire, lm.montant_caf, l.charges,
           COALESCE(lm.total_depenses, 0) AS total_depenses, COALESCE(lm.total_percu, 0) AS total_percu,
           COALESCE(lm.reste_a_charge, 0) AS reste_a_charge
      FROM loyer_mensuel lm
      JOIN locataire l ON l.id = lm.locataire_id
     WHERE lm.mois >= ?1 AND lm.mois < ?2
     ORDER BY lm.mois)sql",
                                             prefix, past));
  std::vector<AnnualReportRow> rows;
  for (auto& line : lines) {
    // Comparing with the last row alone is enough because the query sorts by mois; in another
    // order, one month could give several rows.
    if (rows.empty() || rows.back().mois != line.mois) {
      rows.push_back(AnnualReportRow{line.mois, {}, {}, {}, {}, {}});
    }
    // Rent received is the tenant's part plus the CAF part. Two tenants with 500 + 200 and 600 + 0
    // in the same month give one row of 1300.
    add_amounts(rows.back(), AnnualReportRow{line.mois, line.montant_locataire + line.montant_caf, line.charges,
                                             line.total_depenses, line.total_percu, line.reste_a_charge});
  }
  return rows;
}

Result<std::string> export_annual_report_csv(AppState& state, std::int32_t year,
                                             std::optional<std::string> target_dir) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(folder, prepare_report_dir(target_dir, *db, state.default_documents_dir));
  const std::string name = report_file_name(kStatementFileStem, year, std::chrono::system_clock::now(), ".csv");
  FW_TRY_ASSIGN(rows, load_annual_report_rows(*db, year));

  // The year has its own cell, and a blank line separates the title from the header.
  std::string text = fmt::format("Releve annuel Fenwara;{}\n\n", year);
  text += "Mois;Loyers encaisses;Charges recuperees estimees;Depenses mensuelles;Total percu;Reste a charge\n";
  AnnualReportRow totals;
  for (const auto& row : rows) {
    text += csv_month(row.mois);
    append_amounts(text, amounts_of(row));
    add_amounts(totals, row);
  }
  // Each month line ends with a break, so this one leaves a blank line before the total. A year
  // without rents still gives a file, with the header and the total line.
  text += "\nTOTAL";
  append_amounts(text, amounts_of(totals));

  FW_TRY_ASSIGN(path, write_report_file(folder, name, text));
  return path_text(path);
}

Result<std::string> export_annual_report_excel(AppState& state, std::int32_t year,
                                               std::optional<std::string> target_dir) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(folder, prepare_report_dir(target_dir, *db, state.default_documents_dir));
  const std::string name = report_file_name(kStatementFileStem, year, std::chrono::system_clock::now(), ".xlsx");
  FW_TRY_ASSIGN(rows, load_annual_report_rows(*db, year));
  // The callback holds the year and the rows by reference, which is valid only while this method
  // runs.
  FW_TRY_ASSIGN(path, write_report_workbook(
                          folder, name, [&](lxw_workbook* workbook) { return fill_workbook(workbook, year, rows); }));
  return path_text(path);
}

}  // namespace fw

namespace fw {

Result<std::string> export_annual_report_pdf(AppState& state, std::int32_t year,
                                             std::optional<std::string> target_dir) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(folder, prepare_report_dir(target_dir, *db, state.default_documents_dir));
  const std::string name = report_file_name(kStatementFileStem, year, std::chrono::system_clock::now(), ".pdf");
  FW_TRY_ASSIGN(rows, load_annual_report_rows(*db, year));
  // The whole document is rendered in memory first, so a rendering error leaves no file behind.
  FW_TRY_ASSIGN(bytes, render_annual_report_pdf(year, rows, report_generated_line()));
  FW_TRY_ASSIGN(path, write_report_file(folder, name, bytes));
  return path_text(path);
}

}  // namespace fw
