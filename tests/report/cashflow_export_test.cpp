/*
 * Drives the cash flow projection and investment simulation exports through their commands, then
 * reads the written PDF and workbook back and checks placed text, cell values and file names. A
 * test first fills the database when it needs rents or works, runs a command through one of the
 * fixture's helpers, and receives the path of the new file. PDF checks find a line by its height
 * on the page, in millimetres that shrink going down, and workbook checks look cells up by
 * address. Refused or failing commands are checked for their message and for leaving no file or
 * folder behind.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/report_reading.hpp"
#include "support/test_support.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// The error code overload turns a missing folder into an empty range instead of an exception, so a
// folder that was never created and an empty one both give an empty list. Directory order is
// unspecified, hence the sort.
std::vector<fs::path> export_files_in(const fs::path& folder) {
  std::vector<fs::path> files;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  return files;
}

// The month label `offset` months after the current local month.
std::string month_after(int offset) {
  const std::string today = local_today();
  const int year = std::stoi(today.substr(0, 4));
  // The month is made zero-based so that division and remainder carry into the year. From 2026-01
  // with offset 23 the index is 23, giving year 2026 + 1 and month 11 + 1, so 2027-12. The index
  // must not go below zero, because C++ division truncates toward zero and the label would be
  // wrong.
  const int month = std::stoi(today.substr(5, 2)) - 1 + offset;
  return fmt::format("{:04}-{:02}", year + month / 12, month % 12 + 1);
}

// Compares the full text of the line at height y, but the position and size of its first word
// only. Later words are checked by text alone.
void expect_words(const std::vector<PdfWord>& words, double y, const std::string& text, double size, double x = 20) {
  SCOPED_TRACE(fmt::format("line at {}", y));
  const auto line = words_at(words, y);
  // Guards the line[0] reads below. A fatal assertion returns from this helper only, so the
  // calling test goes on to its next line.
  ASSERT_FALSE(line.empty());
  EXPECT_EQ(line_text(line), text);
  EXPECT_NEAR(line[0].x, x, 0.05);
  EXPECT_NEAR(line[0].size, size, 0.05);
}

// A month line: the label and three amounts at x 20, 55, 95, 135.
void expect_month_line(const std::vector<PdfWord>& words, double y, const std::vector<std::string>& cells,
                       double size) {
  SCOPED_TRACE(fmt::format("line at {}", y));
  const auto line = words_at(words, y);
  // Equal counts make indexing line by i valid. The cells must also number four at most, the
  // length of the columns array.
  ASSERT_EQ(line.size(), cells.size());
  const double columns[] = {20, 55, 95, 135};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(line[i].text, cells[i]);
    EXPECT_NEAR(line[i].x, columns[i], 0.05);
    EXPECT_NEAR(line[i].size, size, 0.05);
  }
}

// Each helper returns the path that the command reports on success, so tests never have to guess
// the file name.
class CashflowExportTest : public AppFixture {
 protected:
  // Rents of 650 due this month against 800 of planned works a month: net -150.
  void fixture() {
    const std::int64_t a = insert("INSERT INTO locataire (nom, owner_id) VALUES ('A', 1)");
    // Only the current month gets a rent row, yet the tests expect 650 in each projected month, so
    // they also cover the rent being carried forward.
    sql("INSERT INTO loyer_mensuel (locataire_id, mois, total_du, owner_id) VALUES (?1, ?2, 650, 1)", a,
        month_after(0));
    const std::int64_t building = add_building("B", 1);
    // The planned cost is spread over twelve months: 9600 / 12 = 800.
    sql("INSERT INTO travaux (immeuble_id, cout_prevu, statut) VALUES (?1, 9600, 'en_cours')", building);
  }
  // The months travel as Json so that a test can send null as well as a number. A null target
  // selects the reports folder under documents.
  fs::path export_file(const std::string& command, const Json& months, const Json& target = nullptr) {
    return fs::path(ok(command, {{"months", months}, {"targetDir", target}}).get<std::string>());
  }
  fs::path simulation(const std::string& command, double price, double rent, double charges, double tax, double loan) {
    return fs::path(ok(command, {{"purchasePrice", price},
                                 {"annualRent", rent},
                                 {"annualCharges", charges},
                                 {"annualTax", tax},
                                 {"annualLoanCost", loan},
                                 {"targetDir", nullptr}})
                        .get<std::string>());
  }
};

TEST_F(CashflowExportTest, NamesCarryTheClampedHorizon) {
  struct Case {
    Json months;
    std::string horizon;
  };
  // A null horizon falls back to 12, and values outside 1 to 24 are pulled to the nearest bound: 0
  // becomes 1 and 99 becomes 24.
  for (const auto& c : std::vector<Case>{{nullptr, "12"}, {0, "1"}, {99, "24"}, {6, "6"}}) {
    for (const char* command : {"export_cashflow_projection_pdf", "export_cashflow_projection_excel"}) {
      SCOPED_TRACE(fmt::format("{} {}", command, c.months.dump()));
      const fs::path path = export_file(command, c.months);
      EXPECT_EQ(path.parent_path(), documents / "reports");
      const std::string name = path.filename().string();
      EXPECT_TRUE(name.starts_with("projection_tresorerie_" + c.horizon + "_")) << name;
      // The time stamp varies from run to run, so only the length is compared, using a sample
      // stamp of the same shape. Anything extra in the name would make it too long.
      EXPECT_EQ(name.size(),
                fmt::format("projection_tresorerie_{}_20260115_093005{}", c.horizon, path.extension().string()).size());
    }
  }
  // The exports do not write the stored scenario.
  EXPECT_EQ(count("cashflow_projection"), 0);
  // Never replacing: two exports at once make two files.
  const fs::path folder = dir / "out";
  // The spaces around the path must be trimmed: both exports have to land in the same folder for
  // the count of two to hold.
  export_file("export_cashflow_projection_pdf", 3, "  " + folder.string() + " ");
  export_file("export_cashflow_projection_pdf", 3, folder.string());
  EXPECT_EQ(export_files_in(folder).size(), 2u);
  for (const char* command : {"export_cashflow_projection_pdf", "export_cashflow_projection_excel"}) {
    EXPECT_EQ(err(command, {{"months", 12}, {"targetDir", "relatif"}}),
              "Le dossier d'export doit être un chemin absolu.");
  }
}

TEST_F(CashflowExportTest, PdfOfTwelveMonths) {
  fixture();
  const fs::path pdf = export_file("export_cashflow_projection_pdf", nullptr);
  const auto pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const auto& words = pages[0];
  expect_words(words, 280, "Fenwara - Projection de tresorerie", 16);
  expect_words(words, 272, "Horizon: 12 mois", 10.5);
  // The date and time change with each run, so the line is checked for its four words and only the
  // first two are compared.
  const auto generated = words_at(words, 266);
  ASSERT_EQ(generated.size(), 4u);
  EXPECT_EQ(generated[0].text + " " + generated[1].text, "Genere le");
  EXPECT_NEAR(generated[0].size, 9, 0.05);
  // Twelve months of 650 in and 800 out give 7800 and 9600, and 7800 - 9600 = -1800.
  expect_words(words, 256, "Total entrant: 7800,00 EUR", 9.8);
  expect_words(words, 251, "Total sortant: 9600,00 EUR", 9.8);
  expect_words(words, 246, "Resultat net: -1800,00 EUR", 9.8);
  expect_month_line(words, 236, {"Mois", "Entrant", "Sortant", "Net"}, 9);
  for (int k = 0; k < 12; ++k) {
    // Rows step down 6 mm from 228, which puts the twelfth at 228 - 66 = 162.
    expect_month_line(words, 228 - 6 * k, {month_after(k), "650,00", "800,00", "-150,00"}, 8.8);
  }
  // Words per line, from the title down to the column headings, then four for each month. The sum
  // of 76 shows that the page carries no text beyond the lines checked above.
  EXPECT_EQ(words.size(), 5u + 3 + 4 + 4 + 4 + 4 + 4 + 12 * 4);
  // The single rule lies between the headings at 236 and the first month at 228.
  EXPECT_EQ(pdf_rules(pdf), std::vector<double>{234});

  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Title:           Projection tresorerie\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  // The name is searched for in the raw bytes, so it passes only if that object is written
  // uncompressed.
  const std::string bytes = read_file(pdf);
  EXPECT_NE(bytes.find("/Name (Projection)"), std::string::npos);
}

TEST_F(CashflowExportTest, PdfOfTwentyFourMonthsKeepsToOnePage) {
  fixture();
  // A request for 30 is cut to 24. The last row then sits at 228 - 6 * 23 = 90, and nothing may be
  // printed at 84, where a twenty-fifth would go.
  const fs::path pdf = export_file("export_cashflow_projection_pdf", 30);
  const auto pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  expect_words(pages[0], 272, "Horizon: 24 mois", 10.5);
  expect_words(pages[0], 246, "Resultat net: -3600,00 EUR", 9.8);
  expect_month_line(pages[0], 90, {month_after(23), "650,00", "800,00", "-150,00"}, 8.8);
  EXPECT_TRUE(words_at(pages[0], 84).empty());
}

TEST_F(CashflowExportTest, WorkbookOfTwelveMonths) {
  fixture();
  const fs::path file = export_file("export_cashflow_projection_excel", 12);
  EXPECT_EQ(file.extension(), ".xlsx");
  const Json book = read_workbook(file);
  EXPECT_EQ(book["sheets"], Json::array({"Projection"}));
  // Totals are stored as plain numbers, not as sums for the spreadsheet program to work out.
  EXPECT_EQ(book["formulas"], 0);
  // Headings are on row 5, months on rows 6 to 17, row 18 stays blank and the totals are on row
  // 19.
  EXPECT_EQ(book["max_row"], 19);
  const Json& cells = book["cells"];
  auto expect_cell = [&](const std::string& at, const Json& value, bool bold, const Json& align,
                         const std::string& format) {
    SCOPED_TRACE(at);
    // Returns from the lambda before a missing address is indexed in the const Json, which must
    // not be done.
    ASSERT_TRUE(cells.contains(at));
    EXPECT_EQ(cells[at]["value"], value);
    EXPECT_EQ(cells[at]["bold"], bold);
    EXPECT_EQ(cells[at]["align"], align);
    EXPECT_EQ(cells[at]["format"], format);
  };
  expect_cell("A1", "Projection de tresorerie", true, nullptr, "General");
  expect_cell("A2", "Horizon: 12 mois", false, nullptr, "General");
  EXPECT_TRUE(cells["A3"]["value"].get<std::string>().starts_with("Genere le "));
  const char* headers[] = {"Mois", "Entrant", "Sortant", "Net"};
  for (int i = 0; i < 4; ++i) expect_cell(fmt::format("{}5", char('A' + i)), headers[i], true, "center", "General");
  for (int k = 0; k < 12; ++k) {
    const int row = 6 + k;
    expect_cell(fmt::format("A{}", row), month_after(k), false, nullptr, "General");
    expect_cell(fmt::format("B{}", row), 650, false, nullptr, "#,##0.00");
    expect_cell(fmt::format("C{}", row), 800, false, nullptr, "#,##0.00");
    expect_cell(fmt::format("D{}", row), -150, false, nullptr, "#,##0.00");
    // The amount must be a numeric cell; text that merely looks like a number would fail here.
    EXPECT_EQ(cells[fmt::format("D{}", row)]["type"], "n");
  }
  for (const char* column : {"A", "B", "C", "D"}) EXPECT_FALSE(cells.contains(fmt::format("{}18", column)));
  expect_cell("A19", "TOTAL", true, nullptr, "General");
  expect_cell("B19", 7800, true, nullptr, "#,##0.00");
  expect_cell("C19", 9600, true, nullptr, "#,##0.00");
  expect_cell("D19", -1800, true, nullptr, "#,##0.00");
  // Three heading lines, four column titles, 48 month cells and four totals make 59, so no stray
  // cell exists elsewhere.
  EXPECT_EQ(cells.size(), 3u + 4 + 12 * 4 + 4);
  const Json& widths = book["widths"];
  for (const auto& [column, width] :
       std::vector<std::pair<std::string, double>>{{"A", 16}, {"B", 15}, {"C", 15}, {"D", 15}}) {
    SCOPED_TRACE(column);
    // openpyxl reads the width with the writer's padding of the character box.
    EXPECT_NEAR(widths[column].get<double>(), width + 0.7109375, 0.01);
  }
  // A fit height of 0 leaves the number of pages down free while the width is held to one page.
  // Row 5, the column titles, repeats on each printed page.
  EXPECT_EQ(book["printing"], Json::parse(R"({"orientation": "landscape", "fit_to_page": true, "fit_width": 1,
                                              "fit_height": 0, "title_rows": "$5:$5"})"));
}

// Months of 816.666… (9800 of works a year): each line and each total is
// rounded once, where it is written; the workbook keeps the months unrounded.
TEST_F(CashflowExportTest, TotalsComeFromTheUnroundedMonths) {
  const std::int64_t building = add_building("B", 1);
  // No rent is inserted, so the net is the works with a minus sign. Adding up rounded months would
  // give 816.67 * 12 = 9800.04 instead of 9800.
  sql("INSERT INTO travaux (immeuble_id, cout_prevu, statut) VALUES (?1, 9800, 'planifie')", building);
  const auto pages = read_pdf_pages(export_file("export_cashflow_projection_pdf", 12));
  ASSERT_EQ(pages.size(), 1u);
  expect_words(pages[0], 251, "Total sortant: 9800,00 EUR", 9.8);
  expect_words(pages[0], 246, "Resultat net: -9800,00 EUR", 9.8);
  expect_month_line(pages[0], 228, {month_after(0), "0,00", "816,67", "-816,67"}, 8.8);

  const Json cells = read_workbook(export_file("export_cashflow_projection_excel", 12))["cells"];
  // One month is a single division and can be compared exactly. The totals below add twelve
  // inexact doubles, so they get a small tolerance.
  EXPECT_EQ(cells["C6"]["value"].get<double>(), 9800 / 12.0);
  EXPECT_NEAR(cells["C19"]["value"].get<double>(), 9800, 1e-9);
  EXPECT_NEAR(cells["D19"]["value"].get<double>(), -9800, 1e-9);
}

TEST_F(CashflowExportTest, AFailedQueryLeavesNoFile) {
  // With enforcement on, SQLite could refuse the drop because of tables that refer to this one.
  sql("PRAGMA foreign_keys = OFF");
  sql("DROP TABLE loyer_mensuel");
  // The new table lacks the amount column, so the export's query fails while the command's
  // arguments are valid.
  sql("CREATE TABLE loyer_mensuel (id INTEGER PRIMARY KEY, mois TEXT)");
  const fs::path folder = dir / "out";
  for (const char* command : {"export_cashflow_projection_pdf", "export_cashflow_projection_excel"}) {
    SCOPED_TRACE(command);
    EXPECT_NE(err(command, {{"months", 12}, {"targetDir", folder.string()}}).find("no such column"), std::string::npos);
    EXPECT_TRUE(export_files_in(folder).empty());
  }
}

// ---- the simulation ------------------------------------------------------------

TEST_F(CashflowExportTest, SimulationPdf) {
  // Gross yield is 12000 / 250000 = 4.80 %. After charges, tax and loan 1600 remains, which is
  // 0.64 % of the price and 133.33 a month. Amounts are printed with a decimal comma, percentages
  // with a point.
  const fs::path pdf = simulation("export_investment_simulation_pdf", 250000, 12000, 2000, 1200, 7200);
  EXPECT_EQ(pdf.parent_path(), documents / "reports");
  const std::string name = pdf.filename().string();
  EXPECT_TRUE(name.starts_with("simulation_investissement_")) << name;
  EXPECT_EQ(name.size(), std::string("simulation_investissement_20260115_093005.pdf").size());
  const auto pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const auto& words = pages[0];
  expect_words(words, 280, "Fenwara - Simulation d'investissement", 16);
  EXPECT_EQ(words_at(words, 272).size(), 4u);
  expect_words(words, 260, "Hypotheses", 11);
  expect_words(words, 253, "Prix d'achat: 250000,00 EUR", 9.5, 24);
  expect_words(words, 247, "Loyer annuel: 12000,00 EUR", 9.5, 24);
  expect_words(words, 241, "Charges annuelles: 2000,00 EUR", 9.5, 24);
  expect_words(words, 235, "Fiscalite annuelle: 1200,00 EUR", 9.5, 24);
  expect_words(words, 229, "Cout credit annuel: 7200,00 EUR", 9.5, 24);
  expect_words(words, 217, "Resultats", 11);
  expect_words(words, 210, "Rendement brut: 4.80 %", 9.5, 24);
  expect_words(words, 204, "Rendement net: 0.64 %", 9.5, 24);
  expect_words(words, 198, "Cashflow mensuel: 133,33 EUR", 9.5, 24);
  expect_words(words, 192, "Cashflow annuel: 1600,00 EUR", 9.5, 24);
  EXPECT_TRUE(pdf_rules(pdf).empty());
  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Title:           Simulation investissement\n"), std::string::npos) << info;
  EXPECT_NE(read_file(pdf).find("/Name (Simulation)"), std::string::npos);

  // Costs of 1100 against a rent of 1000 lose 100 a year: -0.05 % of 200000 and -8.33 a month.
  // This covers the sign on small negative figures.
  const fs::path negative = simulation("export_investment_simulation_pdf", 200000, 1000, 500, 300, 300);
  const auto loss = read_pdf_pages(negative);
  ASSERT_EQ(loss.size(), 1u);
  expect_words(loss[0], 204, "Rendement net: -0.05 %", 9.5, 24);
  expect_words(loss[0], 198, "Cashflow mensuel: -8,33 EUR", 9.5, 24);
  EXPECT_NE(negative, pdf);
}

TEST_F(CashflowExportTest, AFigureTooLongForThePageWrapsAndMovesTheNextLinesDown) {
  const fs::path pdf = simulation("export_investment_simulation_pdf", 1e120, 12000, 2000, 1200, 7200);
  const auto pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const auto& words = pages[0];
  // The price, whole, on lines 6 mm apart in 8 pt, none past the right margin.
  std::string price;
  int lines = 0;
  for (double y = 253;; y -= 6) {
    const auto line = words_at(words, y);
    // The walk ends at the first line that is not in 8 pt, which is the rent line in 9.5 pt, or at
    // an empty height.
    if (line.empty() || std::abs(line[0].size - 8) > 0.05) break;
    EXPECT_NEAR(line[0].x, 24, 0.05);
    for (const auto& word : line) price += word.text;
    ++lines;
  }
  // Wrapping may cut the figure anywhere, so the pieces are joined without spaces and compared
  // with the whole amount, also without spaces.
  std::string amount = fmt::format("{:.2f}", 1e120);
  std::replace(amount.begin(), amount.end(), '.', ',');
  EXPECT_EQ(price, "Prixd'achat:" + amount + "EUR");
  // A price that stayed on one line would make the shift below zero and prove nothing about the
  // lines that follow.
  ASSERT_GT(lines, 1);
  const std::string boxes = run_tool("pdftotext", {"-bbox", pdf.string(), "-"});
  static const std::regex x_max_re(R"re(xMax="([\d.]+)")re");
  for (std::sregex_iterator it(boxes.begin(), boxes.end(), x_max_re), end; it != end; ++it) {
    // The tool reports points, turned into millimetres by 25.4 / 72. The limit is 200 mm on a 210
    // mm wide page, plus a little for rounding.
    EXPECT_LE(std::stod((*it)[1]) * 25.4 / 72, 200.01);
  }
  // The lines that follow keep their size and spacing, lower by the price's extra lines.
  const double down = 6.0 * (lines - 1);
  expect_words(words, 247 - down, "Loyer annuel: 12000,00 EUR", 9.5, 24);
  expect_words(words, 217 - down, "Resultats", 11);
  expect_words(words, 192 - down, "Cashflow annuel: 1600,00 EUR", 9.5, 24);
}

TEST_F(CashflowExportTest, SimulationWorkbook) {
  const fs::path file = simulation("export_investment_simulation_excel", 250000, 12000, 2000, 1200, 7200);
  EXPECT_TRUE(file.filename().string().starts_with("simulation_investissement_"));
  EXPECT_EQ(file.extension(), ".xlsx");
  const Json book = read_workbook(file);
  EXPECT_EQ(book["sheets"], Json::array({"Simulation"}));
  EXPECT_EQ(book["max_row"], 10);
  const Json& cells = book["cells"];
  // Ten rows of two columns, with no title or date above the headings.
  EXPECT_EQ(cells.size(), 20u);
  for (const char* at : {"A1", "B1"}) {
    EXPECT_EQ(cells[at]["bold"], true);
    EXPECT_EQ(cells[at]["align"], "center");
  }
  EXPECT_EQ(cells["A1"]["value"], "Indicateur");
  EXPECT_EQ(cells["B1"]["value"], "Valeur");
  const std::vector<std::pair<std::string, double>> rows{
      {"Prix d'achat", 250000},     {"Loyer annuel", 12000},      {"Charges annuelles", 2000},
      {"Fiscalite annuelle", 1200}, {"Cout credit annuel", 7200}, {"Rendement brut (%)", 4.8},
      {"Rendement net (%)", 0.64},  {"Cashflow mensuel", 133.33}, {"Cashflow annuel", 1600}};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Row 1 holds the headings, so entry i of the list is on row i + 2.
    const std::string a = fmt::format("A{}", i + 2);
    const std::string b = fmt::format("B{}", i + 2);
    SCOPED_TRACE(a);
    EXPECT_EQ(cells[a]["value"], rows[i].first);
    EXPECT_EQ(cells[a]["bold"], false);
    EXPECT_EQ(cells[a]["format"], "General");
    EXPECT_EQ(cells[b]["type"], "n");
    // The exact comparison shows that this workbook stores rounded figures: 1600 / 12 must be held
    // as 133.33, whereas the projection workbook keeps its months unrounded.
    EXPECT_EQ(cells[b]["value"].get<double>(), rows[i].second);
    EXPECT_EQ(cells[b]["format"], "#,##0.00");
    EXPECT_EQ(cells[b]["bold"], false);
  }
  EXPECT_NEAR(book["widths"]["A"].get<double>(), 36 + 0.7109375, 0.01);
  EXPECT_NEAR(book["widths"]["B"].get<double>(), 18 + 0.7109375, 0.01);
  EXPECT_EQ(book["printing"], Json::parse(R"({"orientation": "landscape", "fit_to_page": true, "fit_width": 1,
                                              "fit_height": 0, "title_rows": "$1:$1"})"));
}

TEST_F(CashflowExportTest, AZeroPriceIsRefusedBeforeAnyFolder) {
  const fs::path chosen = dir / "nouveau";
  for (const char* command : {"export_investment_simulation_pdf", "export_investment_simulation_excel"}) {
    for (double price : {0.0, -1.0}) {
      SCOPED_TRACE(fmt::format("{} {}", command, price));
      // Both the default folder and a chosen one are tried, since either could be created on the
      // way to writing the file.
      for (const Json& target : {Json(nullptr), Json(chosen.string())}) {
        EXPECT_EQ(err(command, {{"purchasePrice", price},
                                {"annualRent", 9000},
                                {"annualCharges", 0},
                                {"annualTax", 0},
                                {"annualLoanCost", 0},
                                {"targetDir", target}}),
                  "Le prix d'acquisition doit etre positif.");
      }
    }
  }
  // Checked after all eight refused calls, so a folder made by any one of them fails the test.
  EXPECT_FALSE(fs::exists(documents / "reports"));
  EXPECT_FALSE(fs::exists(chosen));
}

}  // namespace
}  // namespace fw::test
