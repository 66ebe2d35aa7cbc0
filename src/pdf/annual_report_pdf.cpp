/*
 * Lays the annual statement out from top to bottom by keeping a baseline height y, in millimetres
 * from the bottom of the page, and lowering it after each month. Columns, headings and the array
 * from amounts_of are matched by index, so their order must agree. Rows are added to the totals as
 * they are drawn, and a page's layer is closed before the next page starts. The first drawing
 * error ends the rendering and is returned in place of the document.
 */
#include "pdf/annual_report_pdf.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "pdf/pdf_writer.hpp"

namespace fw {

namespace {

// Column x positions of the PDF table, in millimetres.
constexpr std::array<double, 6> kPdfColumns{20, 44, 74, 104, 136, 164};
constexpr std::array<const char*, 6> kPdfHeaders{"Mois", "Loyers", "Charges", "Depenses", "Percu", "Reste"};
// The distance between month lines, and between the lines of a wrapped cell.
constexpr double kRowStep = 6.5;

}  // namespace

void add_amounts(AnnualReportRow& sum, const AnnualReportRow& row) {
  sum.loyers_encaisses += row.loyers_encaisses;
  sum.charges_recuperees_estimees += row.charges_recuperees_estimees;
  sum.depenses_mensuelles += row.depenses_mensuelles;
  sum.total_percu += row.total_percu;
  sum.reste_a_charge += row.reste_a_charge;
}

// The order must follow the headings after "Mois": entry 0 is drawn in column 1, entry 4 in column
// 5.
std::array<Money, 5> amounts_of(const AnnualReportRow& row) {
  return {row.loyers_encaisses, row.charges_recuperees_estimees, row.depenses_mensuelles, row.total_percu,
          row.reste_a_charge};
}

Result<std::string> render_annual_report_pdf(std::int32_t year, const std::vector<AnnualReportRow>& rows,
                                             std::string_view generated_line) {
  PdfWriter pdf;
  FW_TRY_ASSIGN(fonts, open_report(pdf, fmt::format("Releve annuel {}", year), "Rapport"));
  const PdfFont& regular = fonts.regular;
  const PdfFont& bold = fonts.bold;

  auto headers = [&](double y) -> Status {
    for (std::size_t col = 0; col < kPdfHeaders.size(); ++col)
      FW_TRY(pdf.text(bold, 9, kPdfColumns[col], y, kPdfHeaders[col]));
    return {};
  };
  // A table line; answers the lines its tallest cell took below the first.
  auto line = [&](const PdfFont& font, double size, double y, std::string_view first,
                  const std::array<Money, 5>& amounts) -> Result<int> {
    FW_TRY_ASSIGN(extra, pdf.text_lines(font, size, kPdfColumns[0], y, first, kRowStep));
    for (std::size_t col = 0; col < amounts.size(); ++col) {
      FW_TRY_ASSIGN(cell_extra, pdf.text_lines(font, size, kPdfColumns[col + 1], y,
                                               format_amount_fr(amounts[col].euros()), kRowStep));
      extra = std::max(extra, cell_extra);
    }
    return extra;
  };

  FW_TRY(pdf.text(bold, 17, 20, 280, "Fenwara - Releve annuel"));
  FW_TRY(pdf.text(regular, 11, 20, 271, fmt::format("Annee: {}", year)));
  FW_TRY(pdf.text(regular, 9, 20, 267, generated_line));
  FW_TRY(headers(257));
  FW_TRY(pdf.rule(20, 190, 255));

  double y = 249;
  AnnualReportRow totals;
  for (const auto& row : rows) {
    // Tested before the row is drawn: with one-line rows the first page takes 34 of them, the last
    // at 34.5 mm, and a 35th, due at 28 mm, goes to a new page at 262 mm.
    if (y < 30) {
      FW_TRY(pdf.close_layer());
      FW_TRY(pdf.add_page());
      FW_TRY(pdf.open_layer("Rapport suite"));
      FW_TRY(pdf.text(bold, 12, 20, 280, fmt::format("Releve annuel {} - suite", year)));
      FW_TRY(headers(270));
      FW_TRY(pdf.rule(20, 190, 268));
      y = 262;
    }
    FW_TRY_ASSIGN(extra, line(regular, 8.8, y, row.mois, amounts_of(row)));
    add_amounts(totals, row);
    // A row whose tallest cell took one extra line lowers y by 13 mm instead of 6.5.
    y -= kRowStep * (1 + extra);
  }
  FW_TRY(pdf.rule(20, 190, y - 2));
  FW_TRY(line(bold, 10, y - 10, "TOTAL", amounts_of(totals)));
  FW_TRY(pdf.close_layer());
  return pdf.save();
}

}  // namespace fw
