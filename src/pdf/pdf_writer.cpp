#include "pdf/pdf_writer.hpp"

#include <fmt/format.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <array>

#include "pdf/winansi.hpp"

namespace fw {

namespace {

// Each page holds one layer, under this resource name.
constexpr const char* kLayerResource = "OC0";

}  // namespace

PdfWriter::PdfWriter() : errors_(std::make_unique<Errors>()) {}

void PdfWriter::on_error(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
  auto* errors = static_cast<Errors*>(user);
  errors->code = code;
  errors->detail = detail;
}

Status PdfWriter::check(HPDF_STATUS status) {
  if (status == HPDF_OK) return {};
  if (errors_->code == HPDF_OK) errors_->code = status;
  return failure();
}

std::unexpected<std::string> PdfWriter::failure() const {
  return fail(fmt::format("libharu: erreur 0x{:04X} (détail {})", static_cast<unsigned>(errors_->code),
                          static_cast<unsigned>(errors_->detail)));
}

Status PdfWriter::open() {
  doc_.reset(HPDF_New(&on_error, errors_.get()));
  if (!doc_) return fail("libharu: impossible de créer le document");
  FW_TRY(check(HPDF_SetCompressionMode(doc_.get(), HPDF_COMP_ALL)));
  return add_page();
}

Status PdfWriter::add_page() {
  page_ = HPDF_AddPage(doc_.get());
  if (!page_) return failure();
  return check(HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT));
}

Result<HPDF_Font> PdfWriter::font(const char* name) {
  HPDF_Font font = HPDF_GetFont(doc_.get(), name, "WinAnsiEncoding");
  if (!font) return failure();
  return font;
}

Status PdfWriter::text(HPDF_Font font, double size, double x_mm, double y_mm, std::string_view utf8) {
  const std::string encoded = utf8_to_winansi(utf8);
  FW_TRY(check(HPDF_Page_BeginText(page_)));
  FW_TRY(check(HPDF_Page_SetFontAndSize(page_, font, static_cast<HPDF_REAL>(size))));
  FW_TRY(check(HPDF_Page_TextOut(page_, static_cast<HPDF_REAL>(x_mm * kPointsPerMm),
                                 static_cast<HPDF_REAL>(y_mm * kPointsPerMm), encoded.c_str())));
  return check(HPDF_Page_EndText(page_));
}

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
  FW_TRY(check(HPDF_Array_Add(shown_, group)));

  auto resources = static_cast<HPDF_Dict>(HPDF_Dict_GetItem(page_, "Resources", HPDF_OCLASS_DICT));
  if (!resources) return failure();
  HPDF_Dict page_properties = HPDF_Dict_New(pdf->mmgr);
  if (!page_properties) return failure();
  FW_TRY(check(HPDF_Dict_Add(resources, "Properties", page_properties)));
  FW_TRY(check(HPDF_Dict_Add(page_properties, kLayerResource, group)));

  // Optional content needs PDF 1.5.
  if (pdf->pdf_version < HPDF_VER_15) pdf->pdf_version = HPDF_VER_15;
  const std::string begin = std::string("/OC /") + kLayerResource + " BDC\n";
  return check(HPDF_Stream_WriteStr(static_cast<HPDF_PageAttr>(page_->attr)->stream, begin.c_str()));
}

Status PdfWriter::close_layer() {
  return check(HPDF_Stream_WriteStr(static_cast<HPDF_PageAttr>(page_->attr)->stream, "EMC\n"));
}

Status PdfWriter::set_title(std::string_view title) {
  // With an encoder set, libharu writes information strings as UTF-16.
  FW_TRY(check(HPDF_SetCurrentEncoder(doc_.get(), "WinAnsiEncoding")));
  return check(HPDF_SetInfoAttr(doc_.get(), HPDF_INFO_TITLE, utf8_to_winansi(title).c_str()));
}

Result<std::string> PdfWriter::save() {
  FW_TRY(check(HPDF_SaveToStream(doc_.get())));
  std::string bytes;
  bytes.reserve(HPDF_GetStreamSize(doc_.get()));
  std::array<HPDF_BYTE, 8192> buffer{};
  while (true) {
    HPDF_UINT32 length = buffer.size();
    const HPDF_STATUS status = HPDF_ReadFromStream(doc_.get(), buffer.data(), &length);
    bytes.append(reinterpret_cast<const char*>(buffer.data()), length);
    if (status == HPDF_STREAM_EOF) break;
    if (status != HPDF_OK) return failure();
  }
  return bytes;
}

}  // namespace fw
