/*
 * Runs outside tools on PDF and workbook files and turns the text they print into values a test
 * can compare. PDF positions become millimetres from the bottom left, so words and ruled lines can
 * be compared directly. The words of a page from read_pdf_pages go through words_at to pick one
 * line, then through line_text to join it. run_tool passes on no exit code, so a tool that fails
 * shows only in the text it leaves.
 */
#include "support/report_reading.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <utility>

#include "support/process.hpp"

namespace fw::test {

namespace fs = std::filesystem;

namespace {

constexpr double kPdfPointsPerMm = 72.0 / 25.4;
// The height of A4, 297 mm, in points. The y values of read_pdf_pages hold only for pages of this
// height.
constexpr double kPdfPageHeight = 841.89;
// Helvetica's ascent and descent, in thousandths of the font size.
constexpr double kFontAscent = 718, kFontDescent = 207;

// The text of a word as pdftotext escapes it for XML.
std::string unescaped(std::string text) {
  // The ampersand must come last: "&amp;lt;" stands for the text "&lt;", and replacing "&amp;"
  // first would turn it into "<".
  for (const auto& [entity, plain] : {std::pair<std::string, std::string>{"&apos;", "'"},
                                      {"&quot;", "\""},
                                      {"&lt;", "<"},
                                      {"&gt;", ">"},
                                      {"&amp;", "&"}}) {
    for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity, at + plain.size())) {
      text.replace(at, entity.size(), plain);
    }
  }
  return text;
}

}  // namespace

std::vector<std::vector<PdfWord>> read_pdf_pages(const fs::path& pdf) {
  const std::string html = run_tool("pdftotext", {"-bbox", pdf.string(), "-"});
  static const std::regex word_re(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<std::vector<PdfWord>> pages;
  std::size_t at = 0;
  while ((at = html.find("<page ", at)) != std::string::npos) {
    const std::size_t end = html.find("</page>", at);
    // Without a closing tag the page runs to the end of the text, and the loop then stops because
    // a search from npos finds nothing.
    const std::string page = html.substr(at, end - at);
    // Added before any word is found, so a blank page keeps its place and the index stays the
    // page's position.
    auto& words = pages.emplace_back();
    for (std::sregex_iterator it(page.begin(), page.end(), word_re), last; it != last; ++it) {
      const double y_min = std::stod((*it)[2]);
      const double height = std::stod((*it)[4]) - y_min;
      // The box is taken to span ascent plus descent, 925 thousandths of the size. A box 9.25
      // points high thus means size 10, with the baseline 7.18 points below its top.
      const double baseline = y_min + height * kFontAscent / (kFontAscent + kFontDescent);
      words.push_back({unescaped((*it)[5]), std::stod((*it)[1]) / kPdfPointsPerMm,
                       (kPdfPageHeight - baseline) / kPdfPointsPerMm, height * 1000 / (kFontAscent + kFontDescent)});
    }
    at = end;
  }
  return pages;
}

std::vector<PdfWord> words_at(const std::vector<PdfWord>& words, double y) {
  std::vector<PdfWord> line;
  for (const auto& word : words) {
    // Both sides are rounded decimals, so a tenth of a millimetre of difference is allowed.
    if (std::abs(word.y - y) < 0.1) line.push_back(word);
  }
  std::sort(line.begin(), line.end(), [](const PdfWord& a, const PdfWord& b) { return a.x < b.x; });
  return line;
}

std::string line_text(const std::vector<PdfWord>& line) {
  std::string text;
  for (const auto& word : line) {
    if (!text.empty()) text += ' ';
    text += word.text;
  }
  return text;
}

std::vector<double> pdf_rules(const fs::path& pdf) {
  const std::string streams =
      run_tool("/usr/bin/python3", {std::string(FW_TESTS_DIR) + "/report/pdf_streams.py", pdf.string()});
  // Matches a move, a line and a stroke on three successive lines; groups 2 and 4 are the heights
  // of the two ends.
  static const std::regex rule_re(R"re(([\d.]+) ([\d.]+) m\n([\d.]+) ([\d.]+) l\nS\n)re");
  std::vector<double> heights;
  for (std::sregex_iterator it(streams.begin(), streams.end(), rule_re), end; it != end; ++it) {
    EXPECT_NEAR(std::stod((*it)[1]) / kPdfPointsPerMm, 20, 0.01);
    EXPECT_NEAR(std::stod((*it)[3]) / kPdfPointsPerMm, 190, 0.01);
    EXPECT_EQ((*it)[2], (*it)[4]);
    // PDF heights already count from the bottom, so nothing is flipped here. 100 points give 35.28
    // mm.
    heights.push_back(std::round(std::stod((*it)[2]) / kPdfPointsPerMm * 100) / 100);
  }
  return heights;
}

Json read_workbook(const fs::path& path) {
  const std::string out =
      run_tool("/usr/bin/python3", {std::string(FW_TESTS_DIR) + "/report/read_xlsx.py", path.string()});
  return Json::parse(out);
}

}  // namespace fw::test
