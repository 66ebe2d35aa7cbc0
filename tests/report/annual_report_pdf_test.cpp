#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "support/process.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kPageHeight = 841.89;
// Helvetica's ascent and descent, in thousandths of the font size.
constexpr double kAscent = 718, kDescent = 207;

struct Word {
  std::string text;
  double x = 0;     // mm from the left
  double y = 0;     // baseline, mm from the bottom
  double size = 0;  // points
};

// The words of each page.
std::vector<std::vector<Word>> read_pages(const fs::path& pdf) {
  const std::string html = run_tool("pdftotext", {"-bbox", pdf.string(), "-"});
  static const std::regex word_re(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<std::vector<Word>> pages;
  std::size_t at = 0;
  while ((at = html.find("<page ", at)) != std::string::npos) {
    const std::size_t end = html.find("</page>", at);
    const std::string page = html.substr(at, end - at);
    auto& words = pages.emplace_back();
    for (std::sregex_iterator it(page.begin(), page.end(), word_re), last; it != last; ++it) {
      const double y_min = std::stod((*it)[2]);
      const double height = std::stod((*it)[4]) - y_min;
      const double baseline = y_min + height * kAscent / (kAscent + kDescent);
      words.push_back({(*it)[5], std::stod((*it)[1]) / kPointsPerMm, (kPageHeight - baseline) / kPointsPerMm,
                       height * 1000 / (kAscent + kDescent)});
    }
    at = end;
  }
  return pages;
}

// The words on the baseline y, left to right.
std::vector<Word> line_at(const std::vector<Word>& words, double y) {
  std::vector<Word> line;
  for (const auto& word : words) {
    if (std::abs(word.y - y) < 0.1) line.push_back(word);
  }
  std::sort(line.begin(), line.end(), [](const Word& a, const Word& b) { return a.x < b.x; });
  return line;
}

// A table line: six cells at the columns, in the given size.
void expect_table_line(const std::vector<Word>& words, double y, const std::vector<std::string>& cells, double size) {
  SCOPED_TRACE(fmt::format("line at {}", y));
  const auto line = line_at(words, y);
  ASSERT_EQ(line.size(), cells.size());
  const double columns[] = {20, 44, 74, 104, 136, 164};
  for (std::size_t i = 0; i < cells.size(); ++i) {
    EXPECT_EQ(line[i].text, cells[i]);
    EXPECT_NEAR(line[i].x, columns[i], 0.05);
    EXPECT_NEAR(line[i].size, size, 0.05);
  }
}

// The heights, in mm, of the horizontal lines from x 20 to 190 mm, in drawing order.
std::vector<double> rules(const fs::path& pdf) {
  const std::string streams =
      run_tool("/usr/bin/python3", {std::string(FW_TESTS_DIR) + "/report/pdf_streams.py", pdf.string()});
  static const std::regex rule_re(R"re(([\d.]+) ([\d.]+) m\n([\d.]+) ([\d.]+) l\nS\n)re");
  std::vector<double> heights;
  for (std::sregex_iterator it(streams.begin(), streams.end(), rule_re), end; it != end; ++it) {
    EXPECT_NEAR(std::stod((*it)[1]) / kPointsPerMm, 20, 0.01);
    EXPECT_NEAR(std::stod((*it)[3]) / kPointsPerMm, 190, 0.01);
    EXPECT_EQ((*it)[2], (*it)[4]);
    heights.push_back(std::round(std::stod((*it)[2]) / kPointsPerMm * 100) / 100);
  }
  return heights;
}

class AnnualReportPdfTest : public AppFixture {
 protected:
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
  const auto pages = read_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  const auto& words = pages[0];
  const auto title = line_at(words, 280);
  ASSERT_EQ(title.size(), 4u);
  EXPECT_EQ(title[0].text, "Fenwara");
  EXPECT_NEAR(title[0].x, 20, 0.05);
  EXPECT_NEAR(title[0].size, 17, 0.05);
  const auto year = line_at(words, 271);
  ASSERT_EQ(year.size(), 2u);
  EXPECT_EQ(year[0].text + " " + year[1].text, "Annee: 2024");
  EXPECT_NEAR(year[0].size, 11, 0.05);
  const auto generated = line_at(words, 267);
  ASSERT_EQ(generated.size(), 4u);
  EXPECT_EQ(generated[0].text + " " + generated[1].text, "Genere le");
  EXPECT_NEAR(generated[0].size, 9, 0.05);
  expect_table_line(words, 257, kHeaders, 9);
  expect_table_line(words, 239, {"TOTAL", "0,00", "0,00", "0,00", "0,00", "0,00"}, 10);
  EXPECT_EQ(words.size(), 4u + 2 + 4 + 6 + 6);
  EXPECT_EQ(rules(pdf), (std::vector<double>{255, 247}));

  const std::string fonts = run_tool("pdffonts", {pdf.string()});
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
  EXPECT_NE(bytes.find("/Name (Rapport)"), std::string::npos);
  EXPECT_EQ(bytes.find("Rapport suite"), std::string::npos);
}

TEST_F(AnnualReportPdfTest, TwelveMonthsOnOnePage) {
  months(12);
  const fs::path pdf = export_pdf();
  EXPECT_EQ(rules(pdf), (std::vector<double>{255, 169}));
  const auto pages = read_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  for (int m = 0; m < 12; ++m) {
    expect_table_line(pages[0], 249 - 6.5 * m,
                      {fmt::format("2024-{:02}", m + 1), "800,00", "45,50", "0,00", "800,00", "-0,50"}, 8.8);
  }
  expect_table_line(pages[0], 161, {"TOTAL", "9600,00", "546,00", "0,00", "9600,00", "-6,00"}, 10);
}

TEST_F(AnnualReportPdfTest, ThirtyFourMonthsFillTheFirstPage) {
  months(34);
  const fs::path pdf = export_pdf();
  EXPECT_EQ(rules(pdf), (std::vector<double>{255, 26}));
  const auto pages = read_pages(pdf);
  ASSERT_EQ(pages.size(), 1u);
  expect_table_line(pages[0], 34.5, {"2024-34", "800,00", "45,50", "0,00", "800,00", "-0,50"}, 8.8);
  expect_table_line(pages[0], 18, {"TOTAL", "27200,00", "1547,00", "0,00", "27200,00", "-17,00"}, 10);
}

TEST_F(AnnualReportPdfTest, TheThirtyFifthMonthGoesToAContinuationPage) {
  months(35);
  const fs::path pdf = export_pdf();
  EXPECT_EQ(rules(pdf), (std::vector<double>{255, 268, 253.5}));
  const auto pages = read_pages(pdf);
  ASSERT_EQ(pages.size(), 2u);
  expect_table_line(pages[0], 34.5, {"2024-34", "800,00", "45,50", "0,00", "800,00", "-0,50"}, 8.8);
  EXPECT_TRUE(line_at(pages[0], 18).empty());
  const auto heading = line_at(pages[1], 280);
  ASSERT_EQ(heading.size(), 5u);
  EXPECT_EQ(
      heading[0].text + " " + heading[1].text + " " + heading[2].text + " " + heading[3].text + " " + heading[4].text,
      "Releve annuel 2024 - suite");
  EXPECT_NEAR(heading[0].size, 12, 0.05);
  expect_table_line(pages[1], 270, kHeaders, 9);
  expect_table_line(pages[1], 262, {"2024-35", "800,00", "45,50", "0,00", "800,00", "-0,50"}, 8.8);
  expect_table_line(pages[1], 245.5, {"TOTAL", "28000,00", "1592,50", "0,00", "28000,00", "-17,50"}, 10);
  EXPECT_EQ(pages[1].size(), 5u + 6 + 6 + 6);
  const std::string bytes = read_file(pdf);
  EXPECT_NE(bytes.find("/Name (Rapport)"), std::string::npos);
  EXPECT_NE(bytes.find("/Name (Rapport suite)"), std::string::npos);
}

TEST_F(AnnualReportPdfTest, ANegativeYearKeepsItsSign) {
  const fs::path pdf = export_pdf(-5);
  EXPECT_TRUE(pdf.filename().string().starts_with("releve_annuel_-5_"));
  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Title:           Releve annuel -5\n"), std::string::npos) << info;
}

}  // namespace
}  // namespace fw::test
