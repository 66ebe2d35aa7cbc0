/*
 * Wraps a libharu document so that failures come back as results: the library's error handler
 * records the code, and check() or failure() turns it into a message. Text passes through
 * fit_lines, which picks the face and encoding, measures, then shrinks or wraps, and through draw,
 * which converts millimetres to points. Drawing goes to the current page, so open() comes first,
 * and each layer is closed before add_page() replaces that page. Unicode fonts are loaded when a
 * text first needs them and kept for the document. save() finally serialises everything into a
 * string.
 */
#include "pdf/pdf_writer.hpp"

#include <fmt/format.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>

#include "pdf/texts.hpp"
#include "pdf/winansi.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

// Each page holds one layer, under this resource name.
constexpr const char* kLayerResource = "OC0";

// The Unicode stand-in of each standard font.
std::string_view unicode_counterpart(std::string_view name) {
  // These views point at string literals, so PdfFont and the unicode_fonts_ cache can hold them
  // without owning a copy.
  if (name == "Helvetica") return "DejaVuSans.ttf";
  if (name == "Helvetica-Bold") return "DejaVuSans-Bold.ttf";
  if (name == "Helvetica-Oblique") return "DejaVuSans-Oblique.ttf";
  return {};
}

// libharu's UTF-8 fonts draw each character by its own code (two bytes); this
// map tells readers so, for copying and searching. The library writes its
// encoding map in that place, which readers report as malformed.
std::string identity_to_unicode_map() {
  std::string ranges;
  int count = 0;
  int in_block = 0;
  // One range per high byte, since a bfrange may vary only the last byte of a code. Leaving out
  // the eight surrogate rows gives 248 ranges, written in blocks of 100, 100 and 48 because a
  // block may hold at most 100.
  for (int high = 0; high <= 0xFF; ++high) {
    if (high >= 0xD8 && high <= 0xDF) continue;  // surrogates: never drawn
    if (in_block == 0) {
      const int left = (0x100 - 8) - count;
      ranges += fmt::format("{} beginbfrange\n", std::min(100, left));
    }
    ranges += fmt::format("<{0:02X}00> <{0:02X}FF> <{0:02X}00>\n", high);
    ++count;
    // The second condition closes the short last block, whose announced count was worked out from
    // the ranges left.
    if (++in_block == 100 || count == 0x100 - 8) {
      ranges += "endbfrange\n";
      in_block = 0;
    }
  }
  return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
         "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
         "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
         "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n" +
         ranges + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
}

// A text's width in ems.
double em_width(HPDF_Font font, std::string_view encoded) {
  // libharu measures in thousandths of the font size, so the result can be multiplied by any size
  // without measuring again.
  const HPDF_TextWidth width = HPDF_Font_TextWidth(font, reinterpret_cast<const HPDF_BYTE*>(encoded.data()),
                                                   static_cast<HPDF_UINT>(encoded.size()));
  return width.width / 1000.0;
}

// Splits an encoded text into lines at most `room` ems wide, at blanks. A word
// wider than a whole line is broken between letters, starting on the current
// line. Blanks at line ends, and repeated blanks, are dropped.
std::vector<std::string> wrap_lines(HPDF_Font font, const std::string& text, bool utf8, double room) {
  struct Char {
    std::size_t at;
    double width;
  };
  // Start and width of each character, so that later cuts fall between characters and not inside a
  // multi-byte UTF-8 sequence.
  std::vector<Char> chars;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = utf8 ? decode_utf8(text, at).length : 1;
    chars.push_back({at, em_width(font, std::string_view(text).substr(at, length))});
    at += length;
  }
  const std::size_t n = chars.size();
  // Index n stands for the end of the text, which lets piece() take a last word that no blank
  // follows.
  auto byte_at = [&](std::size_t index) { return index < n ? chars[index].at : text.size(); };
  auto piece = [&](std::size_t from, std::size_t to) {
    return text.substr(byte_at(from), byte_at(to) - byte_at(from));
  };
  const double space = em_width(font, " ");

  std::vector<std::string> lines;
  std::string line;
  double line_width = 0;
  auto end_line = [&] {
    lines.push_back(std::exchange(line, {}));
    line_width = 0;
  };
  for (std::size_t i = 0; i < n;) {
    std::size_t j = i;
    double word_width = 0;
    while (j < n && text[chars[j].at] != ' ') word_width += chars[j++].width;
    if (i == j) {
      ++i;
      continue;
    }
    // With room for 10 ems, a line of 6 and a blank of 0.3, a word of 3 joins the line at 9.3,
    // while a word of 4 would reach 10.3 and starts a new one.
    if (!line.empty() && line_width + space + word_width <= room) {
      line += ' ';
      line += piece(i, j);
      line_width += space + word_width;
    } else if (word_width <= room) {
      if (!line.empty()) end_line();
      line = piece(i, j);
      line_width = word_width;
    } else {
      // A word to be broken stays on the current line only if the blank and its first letter fit;
      // otherwise that line would end in a blank.
      if (!line.empty() && line_width + space + chars[i].width <= room) {
        line += ' ';
        line_width += space;
      } else if (!line.empty()) {
        end_line();
      }
      for (std::size_t k = i; k < j; ++k) {
        // The test for an empty line lets a letter wider than the room stand alone, instead of
        // pushing out an empty line before it.
        if (!line.empty() && line_width + chars[k].width > room) end_line();
        line += piece(k, k + 1);
        line_width += chars[k].width;
      }
    }
    i = j;
  }
  // A text made only of blanks gives no lines at all.
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

}  // namespace

// HPDF_New is given the address of this record. errors_ is declared before doc_, so it is
// destroyed after the document that refers to it.
PdfWriter::PdfWriter() : errors_(std::make_unique<Errors>()) {}

// Only records the error and returns, so the libharu call that failed also returns and its caller
// can react to the status.
void PdfWriter::on_error(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
  auto* errors = static_cast<Errors*>(user);
  errors->code = code;
  errors->detail = detail;
}

// The handler has usually stored the code already, together with its detail; the status fills in
// only when nothing was recorded. The record is not cleared afterwards.
Status PdfWriter::check(HPDF_STATUS status) {
  if (status == HPDF_OK) return {};
  if (errors_->code == HPDF_OK) errors_->code = status;
  return failure();
}

// Used directly after calls that report failure by a null pointer and so have no status to pass to
// check().
std::unexpected<std::string> PdfWriter::failure() const {
  return fail(pdf_library_error_text(static_cast<unsigned>(errors_->code), static_cast<unsigned>(errors_->detail)));
}

Status PdfWriter::open() {
  doc_.reset(HPDF_New(&on_error, errors_.get()));
  if (!doc_) return fail(std::string(kPdfNotCreatedText));
  FW_TRY(check(HPDF_SetCompressionMode(doc_.get(), HPDF_COMP_ALL)));
  return add_page();
}

// Fonts belong to the document and stay usable on the new page, but a layer belongs to one page
// and has to be opened again.
Status PdfWriter::add_page() {
  page_ = HPDF_AddPage(doc_.get());
  if (!page_) return failure();
  return check(HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT));
}

Result<PdfFont> PdfWriter::font(const char* name) {
  HPDF_Font font = HPDF_GetFont(doc_.get(), name, "WinAnsiEncoding");
  if (!font) return failure();
  return PdfFont{font, unicode_counterpart(name)};
}

// The flag is set after success, so a second Unicode font or a Unicode title does not register the
// encodings again.
Status PdfWriter::use_utf8() {
  if (utf8_ready_) return {};
  FW_TRY(check(HPDF_UseUTFEncodings(doc_.get())));
  utf8_ready_ = true;
  return {};
}

// Loads and embeds a font file once per document, then answers later requests from the cache. The
// cache keeps the view itself, so `file` must outlive the writer.
Result<HPDF_Font> PdfWriter::unicode_font(std::string_view file) {
  for (const auto& [loaded, font] : unicode_fonts_) {
    if (loaded == file) return font;
  }
  const std::string path = fmt::format("{}/{}", kUnicodeFontDir, file);
  std::error_code ec;
  // Checked before libharu is called so that the error can name the path; the error_code form
  // keeps the test from throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return fail(unicode_font_missing_text(path));
  FW_TRY(use_utf8());
  const char* name = HPDF_LoadTTFontFromFile(doc_.get(), path.c_str(), HPDF_TRUE);
  if (!name) return failure();
  HPDF_Font font = HPDF_GetFont(doc_.get(), name, "UTF-8");
  if (!font) return failure();

  auto map = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(font, "ToUnicode", HPDF_OCLASS_DICT));
  if (!map || !map->stream) return failure();
  // The keys of an encoding map, which a ToUnicode map does not take.
  for (const char* key : {"Type", "CMapName", "CIDSystemInfo", "WMode"}) {
    // A key that is not there is fine, so that status is let through without going to check().
    const HPDF_STATUS removed = HPDF_Dict_RemoveElement(map, key);
    if (removed != HPDF_DICT_ITEM_NOT_FOUND) FW_TRY(check(removed));
  }
  // The stream is emptied first; otherwise the new map would be appended to the library's own.
  HPDF_MemStream_FreeData(map->stream);
  static const std::string kToUnicode = identity_to_unicode_map();
  FW_TRY(check(HPDF_Stream_WriteStr(map->stream, kToUnicode.c_str())));

  // Cached last, so a font whose map could not be replaced is not handed out by a later call.
  unicode_fonts_.emplace_back(file, font);
  return font;
}

// The font is set inside each text object, so no call depends on what was drawn before. Positions
// are converted here: x = 20 mm becomes about 56.7 points.
Status PdfWriter::draw(HPDF_Font font, double size, double x_mm, double y_mm, const std::string& encoded) {
  FW_TRY(check(HPDF_Page_BeginText(page_)));
  FW_TRY(check(HPDF_Page_SetFontAndSize(page_, font, static_cast<HPDF_REAL>(size))));
  FW_TRY(check(HPDF_Page_TextOut(page_, static_cast<HPDF_REAL>(x_mm * kPointsPerMm),
                                 static_cast<HPDF_REAL>(y_mm * kPointsPerMm), encoded.c_str())));
  return check(HPDF_Page_EndText(page_));
}

Result<std::vector<PdfLine>> PdfWriter::fit_lines(const PdfFont& font, double size, double x_mm, std::string_view utf8,
                                                  double right_mm) {
  HPDF_Font face = font.standard;
  std::string encoded;
  // The choice is made for the whole text: one letter outside WinAnsi moves all of it to the
  // Unicode face, and the measuring below then uses that face.
  const bool unicode = !font.unicode_file.empty() && !winansi_holds(utf8);
  if (unicode) {
    FW_TRY_ASSIGN(loaded, unicode_font(font.unicode_file));
    face = loaded;
    encoded = utf8_for_unicode_font(utf8);
  } else {
    encoded = utf8_to_winansi(utf8);
  }
  const double ascent = HPDF_Font_GetAscent(face) / 1000.0;
  // libharu gives the descent as a negative number; the sign is turned to make it a distance below
  // the baseline.
  const double descent = -HPDF_Font_GetDescent(face) / 1000.0;
  auto line = [&](std::string text, double at_size) {
    const double width = em_width(face, text) * at_size / kPointsPerMm;
    return PdfLine{
        face, at_size, std::move(text), width, ascent * at_size / kPointsPerMm, descent * at_size / kPointsPerMm};
  };

  // In points, like the font size: from x = 20 mm to the default right edge at 200 mm there are
  // about 510.2.
  const double room = (right_mm - x_mm) * kPointsPerMm;
  const double width = em_width(face, encoded) * size;
  // Without any room there is no useful scale, so the text is left at its size on one line. An
  // empty text also ends here, as one line of zero width.
  if (width <= room || room <= 0) return std::vector<PdfLine>{line(std::move(encoded), size)};
  // Rounded down to the hundredth of a point, so that the smaller text surely fits.
  const double smaller = std::floor(size * room / width * 100) / 100;
  if (smaller >= kSmallestTextSize) return std::vector<PdfLine>{line(std::move(encoded), smaller)};
  // A text asked for below the smallest size keeps its own size when wrapped and is not enlarged.
  const double wrapped_size = std::min(size, kSmallestTextSize);
  std::vector<PdfLine> lines;
  for (auto& text : wrap_lines(face, encoded, unicode, room / wrapped_size)) {
    lines.push_back(line(std::move(text), wrapped_size));
  }
  return lines;
}

Status PdfWriter::draw_line(const PdfLine& line, double x_mm, double y_mm) {
  return draw(line.face, line.size, x_mm, y_mm, line.encoded);
}

Result<int> PdfWriter::text_lines(const PdfFont& font, double size, double x_mm, double y_mm, std::string_view utf8,
                                  double line_height_mm, double right_mm) {
  FW_TRY_ASSIGN(lines, fit_lines(font, size, x_mm, utf8, right_mm));
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Heights count from the bottom of the page, so following lines subtract: three lines from 200
    // mm, 6 mm apart, stand at 200, 194 and 188, and the answer is 2.
    FW_TRY(draw_line(lines[i], x_mm, y_mm - line_height_mm * static_cast<double>(i)));
  }
  // Blank text that wraps to no lines would give -1 and move the caller's next line up; the
  // maximum keeps it at 0.
  return std::max<int>(0, static_cast<int>(lines.size()) - 1);
}

Status PdfWriter::text(const PdfFont& font, double size, double x_mm, double y_mm, std::string_view utf8) {
  // The spacing is converted from points: size 10 gives 12 points, about 4.23 mm. The count of
  // extra lines is dropped, so the caller cannot make room for them.
  FW_TRY(text_lines(font, size, x_mm, y_mm, utf8, size * 1.2 / kPointsPerMm));
  return {};
}

// Path operators may not stand inside a text object, which works because draw() closes its own
// before returning.
Status PdfWriter::rule(double x1_mm, double x2_mm, double y_mm) {
  const auto y = static_cast<HPDF_REAL>(y_mm * kPointsPerMm);
  FW_TRY(check(HPDF_Page_MoveTo(page_, static_cast<HPDF_REAL>(x1_mm * kPointsPerMm), y)));
  FW_TRY(check(HPDF_Page_LineTo(page_, static_cast<HPDF_REAL>(x2_mm * kPointsPerMm), y)));
  return check(HPDF_Page_Stroke(page_));
}

Status PdfWriter::open_layer(std::string_view name) {
  HPDF_Doc pdf = doc_.get();
  HPDF_Dict group = HPDF_Dict_New(pdf->mmgr);
  if (!group) return failure();
  // Registered in the cross-reference table so that the catalog and the
  // page can both refer to it.
  FW_TRY(check(HPDF_Xref_Add(pdf->xref, group)));
  FW_TRY(check(HPDF_Dict_AddName(group, "Type", "OCG")));
  const std::string encoded_name = utf8_to_winansi(name);
  HPDF_String title = HPDF_String_New(pdf->mmgr, encoded_name.c_str(), nullptr);
  if (!title) return failure();
  FW_TRY(check(HPDF_Dict_Add(group, "Name", title)));

  // The catalog entries are made with the first layer; later pages only append their group to the
  // three arrays.
  if (!layers_) {
    HPDF_Dict properties = HPDF_Dict_New(pdf->mmgr);
    if (!properties) return failure();
    FW_TRY(check(HPDF_Dict_Add(pdf->catalog, "OCProperties", properties)));
    layers_ = HPDF_Array_New(pdf->mmgr);
    if (!layers_) return failure();
    FW_TRY(check(HPDF_Dict_Add(properties, "OCGs", layers_)));
    HPDF_Dict defaults = HPDF_Dict_New(pdf->mmgr);
    if (!defaults) return failure();
    FW_TRY(check(HPDF_Dict_Add(properties, "D", defaults)));
    order_ = HPDF_Array_New(pdf->mmgr);
    if (!order_) return failure();
    FW_TRY(check(HPDF_Dict_Add(defaults, "Order", order_)));
    shown_ = HPDF_Array_New(pdf->mmgr);
    if (!shown_) return failure();
    FW_TRY(check(HPDF_Dict_Add(defaults, "ON", shown_)));
  }
  FW_TRY(check(HPDF_Array_Add(layers_, group)));
  FW_TRY(check(HPDF_Array_Add(order_, group)));
  // Listed under "ON", so the layer is visible when the document is opened.
  FW_TRY(check(HPDF_Array_Add(shown_, group)));

  auto resources = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(page_, "Resources", HPDF_OCLASS_DICT));
  if (!resources) return failure();
  HPDF_Dict page_properties = HPDF_Dict_New(pdf->mmgr);
  if (!page_properties) return failure();
  // Resources belong to the page, so pages can share the name OC0 while each refers to its own
  // group.
  FW_TRY(check(HPDF_Dict_Add(resources, "Properties", page_properties)));
  FW_TRY(check(HPDF_Dict_Add(page_properties, kLayerResource, group)));

  // Optional content needs PDF 1.5.
  if (pdf->pdf_version < HPDF_VER_15) pdf->pdf_version = HPDF_VER_15;
  const std::string begin = std::string("/OC /") + kLayerResource + " BDC\n";
  // Written straight into the content stream, so drawing added from here on belongs to the layer
  // until close_layer() writes the matching EMC.
  return check(HPDF_Stream_WriteStr(static_cast<HPDF_PageAttr>(page_->attr)->stream, begin.c_str()));
}

// Acts on the current page, so it must run before add_page(), or the marker would land on the new
// page and leave the old one open.
Status PdfWriter::close_layer() {
  return check(HPDF_Stream_WriteStr(static_cast<HPDF_PageAttr>(page_->attr)->stream, "EMC\n"));
}

Status PdfWriter::set_title(std::string_view title) {
  // With an encoder set, libharu writes information strings as UTF-16.
  if (winansi_holds(title)) {
    FW_TRY(check(HPDF_SetCurrentEncoder(doc_.get(), "WinAnsiEncoding")));
    return check(HPDF_SetInfoAttr(doc_.get(), HPDF_INFO_TITLE, utf8_to_winansi(title).c_str()));
  }
  // The UTF-8 encoder can be selected only after the encodings are registered.
  FW_TRY(use_utf8());
  FW_TRY(check(HPDF_SetCurrentEncoder(doc_.get(), "UTF-8")));
  return check(HPDF_SetInfoAttr(doc_.get(), HPDF_INFO_TITLE, utf8_for_unicode_font(title).c_str()));
}

Result<std::string> PdfWriter::save() {
  FW_TRY(check(HPDF_SaveToStream(doc_.get())));
  std::string bytes;
  bytes.reserve(HPDF_GetStreamSize(doc_.get()));
  std::array<HPDF_BYTE, 8192> buffer{};
  while (true) {
    // The length is both capacity and result: libharu overwrites it with the bytes read, so it is
    // set again for each turn.
    HPDF_UINT32 length = buffer.size();
    const HPDF_STATUS status = HPDF_ReadFromStream(doc_.get(), buffer.data(), &length);
    // Appended before the status is examined, because the last read can bring bytes together with
    // the end-of-stream status.
    bytes.append(reinterpret_cast<const char*>(buffer.data()), length);
    if (status == HPDF_STREAM_EOF) break;
    if (status != HPDF_OK) return failure();
  }
  return bytes;
}

// open() has to come first, as the title, fonts and layer all need the document. The layer is left
// open for the caller, who draws and then calls close_layer() before save().
Result<ReportFonts> open_report(PdfWriter& pdf, std::string_view title, std::string_view layer) {
  FW_TRY(pdf.open());
  FW_TRY(pdf.set_title(title));
  FW_TRY_ASSIGN(regular, pdf.font("Helvetica"));
  FW_TRY_ASSIGN(bold, pdf.font("Helvetica-Bold"));
  FW_TRY(pdf.open_layer(layer));
  return ReportFonts{regular, bold};
}

}  // namespace fw
