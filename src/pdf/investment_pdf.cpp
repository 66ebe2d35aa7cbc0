/*
 * Draws two blocks of labelled figures, assumptions then results, at heights written as if no
 * figure needed a second line. The put lambda draws them and carries one downward shift from line
 * to line, so the calls must go from the top of the page to the bottom. The metrics are printed as
 * received; nothing is calculated from the project here.
 */
#include "pdf/investment_pdf.hpp"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "pdf/pdf_writer.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

// 4.8 → "4.80 %".
std::string percent_text(double value) { return fmt::format("{:.2f} %", value); }

// Takes euros as a double, which is why the Money results pass through euros() before they get
// here.
std::string euro_text(double value) { return format_amount_fr(value) + " EUR"; }

}  // namespace

Result<std::string> render_investment_pdf(const InvestmentProject& project, const InvestmentMetrics& metrics,
                                          std::string_view generated_line) {
  PdfWriter pdf;
  FW_TRY_ASSIGN(fonts, open_report(pdf, "Simulation investissement", "Simulation"));
  const PdfFont& regular = fonts.regular;
  const PdfFont& bold = fonts.bold;

  FW_TRY(pdf.text(bold, 16, 20, 280, "Fenwara - Simulation d'investissement"));
  FW_TRY(pdf.text(regular, 9, 20, 272, generated_line));
  FW_TRY(pdf.text(bold, 11, 20, 260, "Hypotheses"));
  const std::array<std::pair<double, std::string>, 5> hypotheses{{
      {253, "Prix d'achat: " + euro_text(project.purchase_price)},
      {247, "Loyer annuel: " + euro_text(project.annual_rent)},
      {241, "Charges annuelles: " + euro_text(project.annual_charges)},
      {235, "Fiscalite annuelle: " + euro_text(project.annual_tax)},
      {229, "Cout credit annuel: " + euro_text(project.annual_loan_cost)},
  }};
  // A wrapped figure moves the lines below it down.
  constexpr double kLineStep = 6;
  // If the purchase price takes two lines, shift becomes 6: the rent is then drawn at 241 mm
  // instead of 247, and the "Resultats" heading at 211 instead of 217.
  double shift = 0;
  auto put = [&](const PdfFont& font, double size, double x, double y, std::string_view text) -> Status {
    FW_TRY_ASSIGN(extra, pdf.text_lines(font, size, x, y - shift, text, kLineStep));
    shift += extra * kLineStep;
    return {};
  };
  for (const auto& [y, line] : hypotheses) FW_TRY(put(regular, 9.5, 24, y, line));
  FW_TRY(put(bold, 11, 20, 217, "Resultats"));
  const std::array<std::pair<double, std::string>, 4> results{{
      {210, "Rendement brut: " + percent_text(metrics.yield_gross_percent)},
      {204, "Rendement net: " + percent_text(metrics.yield_net_percent)},
      {198, "Cashflow mensuel: " + euro_text(metrics.monthly_cashflow.euros())},
      {192, "Cashflow annuel: " + euro_text(metrics.annual_cashflow.euros())},
  }};
  for (const auto& [y, line] : results) FW_TRY(put(regular, 9.5, 24, y, line));
  FW_TRY(pdf.close_layer());
  return pdf.save();
}

}  // namespace fw
