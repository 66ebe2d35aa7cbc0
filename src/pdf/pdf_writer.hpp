#pragma once
// A PDF document built in memory with libharu, as receipts and reports draw
// it: A4 pages, the standard Helvetica fonts in WinAnsi, text and lines at
// millimetre positions, one named layer per page, a title.

#include <hpdf.h>

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

#include "util/result.hpp"

namespace fw {

inline constexpr double kPointsPerMm = 72.0 / 25.4;

class PdfWriter {
 public:
  PdfWriter();
  PdfWriter(const PdfWriter&) = delete;
  PdfWriter& operator=(const PdfWriter&) = delete;

  // Starts the document with its first A4 portrait page.
  Status open();
  // Adds an A4 portrait page; later drawing goes to it.
  Status add_page();

  // A standard font ("Helvetica", "Helvetica-Bold"…) in WinAnsi encoding.
  Result<HPDF_Font> font(const char* name);

  // UTF-8 text, its baseline starting at (x, y) millimetres from the bottom-left corner.
  Status text(HPDF_Font font, double size, double x_mm, double y_mm, std::string_view utf8);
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

  std::unique_ptr<Errors> errors_;
  std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, Deleter> doc_;
  HPDF_Page page_ = nullptr;
  HPDF_Array layers_ = nullptr;  // the catalog's OCGs, its default order and shown groups
  HPDF_Array order_ = nullptr;
  HPDF_Array shown_ = nullptr;
};

}  // namespace fw
