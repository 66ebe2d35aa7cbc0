/*
 * Prints the horizon's totals above the monthly table, so cashflow_totals runs over the whole list
 * before anything is drawn. The sums stay in double, and the printed figures are rounded one by
 * one in cashflow_amount_text. In the table, y goes down by as many steps as the row's tallest
 * cell needed. An empty list gives zero totals and a table with headings only.
 */
#include "pdf/cashflow_pdf.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include "pdf/pdf_writer.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

// An amount as the PDF writes it: rounded once, here, to the cent.
std::string cashflow_amount_text(double euros) { return format_amount_fr(Money::nearest(euros).euros()); }

}  // namespace

// Rounding waits until printing, so a total can differ from the sum of the printed months: three
// inflows of 10.004 print as 10.00 each, while their total, 30.012, prints as 30.01.
CashflowMonth cashflow_totals(const std::vector<CashflowMonth>& rows) {
  CashflowMonth totals;
  for (const auto& row : rows) {
    totals.inflow += row.inflow;
    totals.outflow += row.outflow;
    totals.net += row.net;
  }
  return totals;
}

Result<std::string> render_cashflow_pdf(const std::vector<CashflowMonth>& rows, std::string_view generated_line) {
  const CashflowMonth totals = cashflow_totals(rows);
  PdfWriter pdf;
  FW_TRY_ASSIGN(fonts, open_report(pdf, "Projection tresorerie", "Projection"));
  const PdfFont& regular = fonts.regular;
  const PdfFont& bold = fonts.bold;

  FW_TRY(pdf.text(bold, 16, 20, 280, "Fenwara - Projection de tresorerie"));
  FW_TRY(pdf.text(regular, 10.5, 20, 272, fmt::format("Horizon: {} mois", rows.size())));
  FW_TRY(pdf.text(regular, 9, 20, 266, generated_line));
  FW_TRY(pdf.text(regular, 9.8, 20, 256, "Total entrant: " + cashflow_amount_text(totals.inflow) + " EUR"));
  FW_TRY(pdf.text(regular, 9.8, 20, 251, "Total sortant: " + cashflow_amount_text(totals.outflow) + " EUR"));
  FW_TRY(pdf.text(bold, 9.8, 20, 246, "Resultat net: " + cashflow_amount_text(totals.net) + " EUR"));

  constexpr std::array<double, 4> kColumns{20, 55, 95, 135};
  constexpr std::array<const char*, 4> kHeaders{"Mois", "Entrant", "Sortant", "Net"};
  for (std::size_t col = 0; col < kColumns.size(); ++col) FW_TRY(pdf.text(bold, 9, kColumns[col], 236, kHeaders[col]));
  FW_TRY(pdf.rule(20, 190, 234));

  // At most 24 lines: the last stands at 90 mm, on the one page.
  constexpr double kRowStep = 6;
  double y = 228;
  for (const auto& row : rows) {
    const std::array<std::string, 4> cells{row.month, cashflow_amount_text(row.inflow),
                                           cashflow_amount_text(row.outflow), cashflow_amount_text(row.net)};
    int extra = 0;  // the lines the tallest cell took below the first
    for (std::size_t col = 0; col < kColumns.size(); ++col) {
      FW_TRY_ASSIGN(cell_extra, pdf.text_lines(regular, 8.8, kColumns[col], y, cells[col], kRowStep));
      extra = std::max(extra, cell_extra);
    }
    // One wrapped cell with a second line moves the next month down 12 mm, so it does not run into
    // that line.
    y -= kRowStep * (1 + extra);
  }
  FW_TRY(pdf.close_layer());
  return pdf.save();
}

}  // namespace fw
