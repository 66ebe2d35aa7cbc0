/*
 * Exports the annual report as a PDF through the application command, then reads the file back and
 * checks what is drawn and where. Words are looked up by their height on the page, which decreases
 * from top to bottom, and compared with expected text, column and font size. External tools and
 * the raw bytes confirm fonts, title and page names. The row counts 0, 12, 34 and 35 cover the
 * empty table, a usual year and both sides of the page break.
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

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// A table line: six cells at the columns, in the given size.
void expect_table_line(const std::vector<PdfWord>& words, double y, const std::vector<std::string>& cells,
                       double size) {
  SCOPED_TRACE(fmt::format("line at {}", y));
  const auto line = words_at(words, y);
  // Stops this helper before the loop can index past the words found. The caller continues, since
  // ASSERT returns only from the function it stands in. There are six column positions, so cells
  // may hold at most six texts.
  ASSERT_EQ(line.size(), cells.size());
  const double columns[] = {20, 44, 74, 104, 136, 164};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(line[i].text, cells[i]);
    EXPECT_NEAR(line[i].x, columns[i], 0.05);
    EXPECT_NEAR(line[i].size, size, 0.05);
  }
}

class AnnualReportPdfTest : public AppFixture {
 protected:
  // Every row adds 700 + 100 = 800 of rent, 45.50 of charges and -0.50 left to pay. A count above
  // 12 gives texts such as "2024-34", which still belong to the year because it is matched as a
  // text prefix. The two-digit padding keeps them in numeric order when sorted as text.
  void months(int count) {
    const std::int64_t a = insert("INSERT INTO locataire (nom, charges, owner_id) VALUES ('A', 45.5, 1)");
    for (int m = 1; m <= count; ++m) {
      sql("INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, total_depenses, "
          "total_percu, reste_a_charge, owner_id) VALUES (?1, ?2, 700, 100, 0, 800, -0.5, 1)",
          a, fmt::format("2024-{:02}", m));
    }
  }
  fs::path export_pdf(std::int32_t year = 2024) {
    return fs::path(ok("export_annual_report_pdf", {{"year", year}, {"targetDir", nullptr}}).get<std::string>());
  }
};

const std::vector<std::string> kHeaders{"Mois", "Loyers", "Charges", "Depenses", "Percu", "Reste"};

TEST_F(AnnualReportPdfTest, AYearWithoutRows) {
  const fs::path pdf = export_pdf();
  EXPECT_EQ(pdf.parent_path(), documents / "reports");
  EXPECT_TRUE(pdf.filename().string().starts_with("releve_annuel_2024_"));
  EXPECT_EQ(pdf.extension(), ".pdf");
  const auto pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const auto& words = pages[0];
  const auto title = words_at(words, 280);
  ASSERT_EQ(title.size(), 4u);
  EXPECT_EQ(title[0].text, "Fenwara");
  EXPECT_NEAR(title[0].x, 20, 0.05);
  EXPECT_NEAR(title[0].size, 17, 0.05);
  const auto year = words_at(words, 271);
  ASSERT_EQ(year.size(), 2u);
  EXPECT_EQ(year[0].text + " " + year[1].text, "Annee: 2024");
  EXPECT_NEAR(year[0].size, 11, 0.05);
  const auto generated = words_at(words, 267);
  // Only the two fixed words are compared, because the other two depend on when the test runs.
  ASSERT_EQ(generated.size(), 4u);
  EXPECT_EQ(generated[0].text + " " + generated[1].text, "Genere le");
  EXPECT_NEAR(generated[0].size, 9, 0.05);
  expect_table_line(words, 257, kHeaders, 9);
  expect_table_line(words, 239, {"TOTAL", "0,00", "0,00", "0,00", "0,00", "0,00"}, 10);
  // Title, year, generation line, headers and total add up to 22 words, so any stray text on the
  // page fails here.
  EXPECT_EQ(words.size(), 4u + 2 + 4 + 6 + 6);
  // The closing rule sits 2 below the place of the next row, and the total 8 below that rule. With
  // n rows on the first page the rule is at 249 - 6.5n - 2: 247 for none, 169 for twelve, 26 for
  // thirty-four.
  EXPECT_EQ(pdf_rules(pdf), (std::vector<double>{255, 247}));

  const std::string fonts = run_tool("pdffonts", {pdf.string()});
  // The trailing space keeps "Helvetica " from matching the bold font's line. The final "no" is
  // the pdffonts column for embedding: these standard fonts are referenced by name only.
  for (const char* name : {"Helvetica ", "Helvetica-Bold "}) {
    EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string("\\n") + name + "\\s+Type 1\\s+WinAnsi\\s+no")))
        << name << "\n"
        << fonts;
  }
  EXPECT_EQ(fonts.find("Oblique"), std::string::npos);
  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Title:           Releve annuel 2024\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;
  const std::string bytes = read_file(pdf);
  // The closing parenthesis is part of the search, so "Rapport suite" cannot satisfy it.
  EXPECT_NE(bytes.find("/Name (Rapport)"), std::string::npos);
  EXPECT_EQ(bytes.find("Rapport suite"), std::string::npos);
}

TEST_F(AnnualReportPdfTest, TwelveMonthsOnOnePage) {
  months(12);
  const fs::path pdf = export_pdf();
  EXPECT_EQ(pdf_rules(pdf), (std::vector<double>{255, 169}));
  const auto pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  for (int m = 0; m < 12; ++m) {
    expect_table_line(pages[0], 249 - 6.5 * m,
                      {fmt::format("2024-{:02}", m + 1), "800,00", "45,50", "0,00", "800,00", "-0,50"}, 8.8);
  }
  // Twelve times the figures of one row: 12 x 800 = 9600, 12 x 45.50 = 546 and 12 x -0.50 = -6.
  expect_table_line(pages[0], 161, {"TOTAL", "9600,00", "546,00", "0,00", "9600,00", "-6,00"}, 10);
}

TEST_F(AnnualReportPdfTest, ThirtyFourMonthsFillTheFirstPage) {
  months(34);
  const fs::path pdf = export_pdf();
  EXPECT_EQ(pdf_rules(pdf), (std::vector<double>{255, 26}));
  const auto pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  // Row 34 is drawn at 249 - 33 x 6.5 = 34.5, and the total still fits below it at 18.
  expect_table_line(pages[0], 34.5, {"2024-34", "800,00", "45,50", "0,00", "800,00", "-0,50"}, 8.8);
  expect_table_line(pages[0], 18, {"TOTAL", "27200,00", "1547,00", "0,00", "27200,00", "-17,00"}, 10);
}

TEST_F(AnnualReportPdfTest, TheThirtyFifthMonthGoesToAContinuationPage) {
  months(35);
  const fs::path pdf = export_pdf();
  // The first page keeps only its header rule at 255. The other two belong to the second page: 268
  // under the repeated headers and 253.5 above the total.
  EXPECT_EQ(pdf_rules(pdf), (std::vector<double>{255, 268, 253.5}));
  const auto pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  expect_table_line(pages[0], 34.5, {"2024-34", "800,00", "45,50", "0,00", "800,00", "-0,50"}, 8.8);
  // The total moves with the last row, so its place on the first page stays empty.
  EXPECT_TRUE(words_at(pages[0], 18).empty());
  const auto heading = words_at(pages[1], 280);
  ASSERT_EQ(heading.size(), 5u);
  EXPECT_EQ(
      heading[0].text + " " + heading[1].text + " " + heading[2].text + " " + heading[3].text + " " + heading[4].text,
      "Releve annuel 2024 - suite");
  EXPECT_NEAR(heading[0].size, 12, 0.05);
  expect_table_line(pages[1], 270, kHeaders, 9);
  expect_table_line(pages[1], 262, {"2024-35", "800,00", "45,50", "0,00", "800,00", "-0,50"}, 8.8);
  // The total covers both pages, not just the row above it: 35 x 800 = 28000 and 35 x 45.50 =
  // 1592.50.
  expect_table_line(pages[1], 245.5, {"TOTAL", "28000,00", "1592,50", "0,00", "28000,00", "-17,50"}, 10);
  EXPECT_EQ(pages[1].size(), 5u + 6 + 6 + 6);
  const std::string bytes = read_file(pdf);
  EXPECT_NE(bytes.find("/Name (Rapport)"), std::string::npos);
  EXPECT_NE(bytes.find("/Name (Rapport suite)"), std::string::npos);
}

TEST_F(AnnualReportPdfTest, AMonthTextWithLettersWinAnsiLacksPrintsAsStored) {
  // The month text still starts with "2024-", so the year selects it despite the extra letter.
  const std::int64_t a = insert("INSERT INTO locataire (nom, charges, owner_id) VALUES ('A', 45.5, 1)");
  sql("INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, total_depenses, total_percu, "
      "reste_a_charge, owner_id) VALUES (?1, '2024-03 ș', 700, 100, 0, 800, -0.5, 1)",
      a);
  const fs::path pdf = export_pdf();
  EXPECT_NE(run_tool("pdftotext", {pdf.string(), "-"}).find("2024-03 ș"), std::string::npos);
  // That cell alone is drawn in the embedded Unicode font, on the line of the amounts beside it.
  const auto pages = read_pdf_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(line_text(words_at(pages[0], 249)), "2024-03 ș 800,00 45,50 0,00 800,00 -0,50");
  const std::string fonts = run_tool("pdffonts", {pdf.string()});
  // The plus sign follows the tag of a subset font, and "yes" means embedded, as a viewer needs
  // for a font outside the standard ones.
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\+DejaVuSans,\S*\s+CID TrueType\s+Identity-H\s+yes)"))) << fonts;
  EXPECT_TRUE(std::regex_search(fonts, std::regex(R"(\nHelvetica\s+Type 1\s+WinAnsi\s+no)"))) << fonts;
}

TEST_F(AnnualReportPdfTest, ANegativeYearKeepsItsSign) {
  // No row exists for this year, so only the file name and the document title are at stake.
  const fs::path pdf = export_pdf(-5);
  EXPECT_TRUE(pdf.filename().string().starts_with("releve_annuel_-5_"));
  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Title:           Releve annuel -5\n"), std::string::npos) << info;
}

}  // namespace
}  // namespace fw::test
