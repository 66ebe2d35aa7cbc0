#pragma once
// Report files read back as a user's tools see them: the words of a PDF with
// their positions and sizes, its ruled lines, and the cells of a workbook.

#include <filesystem>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace fw::test {

struct PdfWord {
  std::string text;
  double x = 0;     // mm from the left
  double y = 0;     // baseline, mm from the bottom
  double size = 0;  // points
};

// The words of each page (pdftotext -bbox).
std::vector<std::vector<PdfWord>> read_pdf_pages(const std::filesystem::path& pdf);

// The words on the baseline y, left to right.
std::vector<PdfWord> words_at(const std::vector<PdfWord>& words, double y);

// The words of a line joined by single blanks.
std::string line_text(const std::vector<PdfWord>& line);

// The heights, in mm, of the horizontal lines from x 20 to 190 mm, in drawing order.
std::vector<double> pdf_rules(const std::filesystem::path& pdf);

// The first sheet of a workbook (tests/report/read_xlsx.py): sheets, cells with
// type and format, widths, formulas, max_row.
Json read_workbook(const std::filesystem::path& path);

}  // namespace fw::test
