#pragma once
// A PDF document built in memory with libharu, as receipts and reports draw
// it: A4 pages, the standard Helvetica fonts in WinAnsi, text and lines at
// millimetre positions, one named layer per page, a title. A text holding a
// letter WinAnsi lacks is drawn with an embedded Unicode TrueType font in
// its place, and a text too long for the page is made smaller, then wrapped.

#include <hpdf.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/result.hpp"

namespace fw {

inline constexpr double kPointsPerMm = 72.0 / 25.4;
inline constexpr double kPageWidthMm = 210;
// Texts stop 10 mm short of the page's right edge.
inline constexpr double kTextRightMm = kPageWidthMm - 10;
// A text too long for its room is made smaller down to this size, then wrapped.
inline constexpr double kSmallestTextSize = 8;
// The folder of the Unicode fonts (Debian's fonts-dejavu-core and fonts-dejavu-extra).
inline constexpr std::string_view kUnicodeFontDir = "/usr/share/fonts/truetype/dejavu";

// A standard font and the Unicode TrueType file that stands in for it (none:
// the letters WinAnsi lacks print as "?").
struct PdfFont {
  HPDF_Font standard = nullptr;
  std::string_view unicode_file;
};

// One line of a text as it will be drawn: its face (the standard font or
// the Unicode one standing in), size, bytes in the face's encoding, and its
// extent in millimetres.
struct PdfLine {
  HPDF_Font face = nullptr;
  double size = 0;
  std::string encoded;
  double width_mm = 0;
  double ascent_mm = 0;   // above the baseline
  double descent_mm = 0;  // below it
};

class PdfWriter {
 public:
  PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // Starts the document with its first A4 portrait page.
  Status open();
  // Adds an A4 portrait page; later drawing goes to it.
  Status add_page();

  // A standard font ("Helvetica", "Helvetica-Bold", "Helvetica-Oblique") in WinAnsi encoding.
  Result<PdfFont> font(const char* name);

  // UTF-8 text, its baseline starting at (x, y) millimetres from the
  // bottom-left corner, ending before `right_mm`. Too long, it is drawn
  // smaller, down to kSmallestTextSize, and beyond that wrapped at that size
  // onto lines `line_height_mm` apart. Answers the number of lines drawn
  // below the first, by which the caller moves what follows down.
  Result<int> text_lines(const PdfFont& font, double size, double x_mm, double y_mm, std::string_view utf8,
                         double line_height_mm, double right_mm = kTextRightMm);
  // The lines text_lines would draw for the text starting at x, without drawing them.
  Result<std::vector<PdfLine>> fit_lines(const PdfFont& font, double size, double x_mm, std::string_view utf8,
                                         double right_mm = kTextRightMm);
  // One fitted line, its baseline starting at (x, y).
  Status draw_line(const PdfLine& line, double x_mm, double y_mm);
  // A text that nothing follows closely: wrapped lines, if any, stand 1.2 times its size apart.
  Status text(const PdfFont& font, double size, double x_mm, double y_mm, std::string_view utf8);
  // A horizontal line from x1 to x2 at height y, in the initial graphics state.
  Status rule(double x1_mm, double x2_mm, double y_mm);

  // Declares the optional-content group `name` and opens the current page's
  // marked content for it; close_layer() ends it after the page's last drawing.
  Status open_layer(std::string_view name);
  Status close_layer();

  Status set_title(std::string_view title);

  // The whole document.
  Result<std::string> save();

  // For drawing that only one document does (see check()).
  HPDF_Doc doc() const { return doc_.get(); }
  HPDF_Page page() const { return page_; }
  // The error of a libharu call, with the library's own code.
  Status check(HPDF_STATUS status);
  std::unexpected<std::string> failure() const;

 private:
  struct Errors {
    HPDF_STATUS code = HPDF_OK;
    HPDF_STATUS detail = 0;
  };
  struct Deleter {
    void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
  };
  static void on_error(HPDF_STATUS code, HPDF_STATUS detail, void* user);

  Status use_utf8();
  Result<HPDF_Font> unicode_font(std::string_view file);
  Status draw(HPDF_Font font, double size, double x_mm, double y_mm, const std::string& encoded);

  std::unique_ptr<Errors> errors_;
  std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, Deleter> doc_;
  HPDF_Page page_ = nullptr;
  HPDF_Array layers_ = nullptr;  // the catalog's OCGs, its default order and shown groups
  HPDF_Array order_ = nullptr;
  HPDF_Array shown_ = nullptr;
  bool utf8_ready_ = false;
  std::vector<std::pair<std::string_view, HPDF_Font>> unicode_fonts_;  // loaded on first use
};

// A report's two fonts.
struct ReportFonts {
  PdfFont regular;
  PdfFont bold;
};

// Starts a report: the document and its title, Helvetica and Helvetica-Bold,
// and the first page's layer.
Result<ReportFonts> open_report(PdfWriter& pdf, std::string_view title, std::string_view layer);

}  // namespace fw
