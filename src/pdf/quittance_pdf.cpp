#include "pdf/quittance_pdf.hpp"

#include <fmt/format.h>
#include <hpdf.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include "pdf/winansi.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"
#include "util/safe_files.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kSignatureDpi = 300.0;
constexpr const char* kLayerName = "Quittance";
constexpr const char* kLayerResource = "OC0";

constexpr std::array<std::string_view, 12> kMonthNames = {"janvier",   "février", "mars",     "avril",
                                                          "mai",       "juin",    "juillet",  "août",
                                                          "septembre", "octobre", "novembre", "décembre"};

std::string receipt_date(const std::optional<std::string>& paiement_date) {
  if (!paiement_date || is_blank(*paiement_date)) return {};
  std::string text = trimmed(*paiement_date);
  auto date = parse_day(text, 1, 6);
  if (!date) return text;
  return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(date->day()), static_cast<unsigned>(date->month()),
                     static_cast<int>(date->year()));
}

// libharu reports errors through a callback; the last one is kept for the message.
struct PdfErrors {
  HPDF_STATUS code = HPDF_OK;
  HPDF_STATUS detail = 0;
};

void on_pdf_error(HPDF_STATUS code, HPDF_STATUS detail, void* user) {
  auto* errors = static_cast<PdfErrors*>(user);
  errors->code = code;
  errors->detail = detail;
}

struct PdfDeleter {
  void operator()(HPDF_Doc doc) const { HPDF_Free(doc); }
};
using PdfDocument = std::unique_ptr<std::remove_pointer_t<HPDF_Doc>, PdfDeleter>;

class ReceiptWriter {
 public:
  Status open() {
    doc_.reset(HPDF_New(&on_pdf_error, &errors_));
    if (!doc_) return fail("libharu: impossible de créer le document");
    FW_TRY(check(HPDF_SetCompressionMode(doc_.get(), HPDF_COMP_ALL)));
    page_ = HPDF_AddPage(doc_.get());
    if (!page_) return failure();
    FW_TRY(check(HPDF_Page_SetSize(page_, HPDF_PAGE_SIZE_A4, HPDF_PAGE_PORTRAIT)));
    regular_ = HPDF_GetFont(doc_.get(), "Helvetica", "WinAnsiEncoding");
    bold_ = HPDF_GetFont(doc_.get(), "Helvetica-Bold", "WinAnsiEncoding");
    oblique_ = HPDF_GetFont(doc_.get(), "Helvetica-Oblique", "WinAnsiEncoding");
    if (!regular_ || !bold_ || !oblique_) return failure();
    return {};
  }

  HPDF_Doc doc() const { return doc_.get(); }
  HPDF_Page page() const { return page_; }
  HPDF_Font regular() const { return regular_; }
  HPDF_Font bold() const { return bold_; }
  HPDF_Font oblique() const { return oblique_; }

  Status text(HPDF_Font font, double size, double x_mm, double y_mm, std::string_view utf8) {
    const std::string encoded = utf8_to_winansi(utf8);
    FW_TRY(check(HPDF_Page_BeginText(page_)));
    FW_TRY(check(HPDF_Page_SetFontAndSize(page_, font, static_cast<HPDF_REAL>(size))));
    FW_TRY(check(HPDF_Page_TextOut(page_, static_cast<HPDF_REAL>(x_mm * kPointsPerMm),
                                   static_cast<HPDF_REAL>(y_mm * kPointsPerMm), encoded.c_str())));
    return check(HPDF_Page_EndText(page_));
  }

  Status rule(double x1_mm, double x2_mm, double y_mm) {
    const auto y = static_cast<HPDF_REAL>(y_mm * kPointsPerMm);
    FW_TRY(check(HPDF_Page_MoveTo(page_, static_cast<HPDF_REAL>(x1_mm * kPointsPerMm), y)));
    FW_TRY(check(HPDF_Page_LineTo(page_, static_cast<HPDF_REAL>(x2_mm * kPointsPerMm), y)));
    return check(HPDF_Page_Stroke(page_));
  }

  // Places the JPEG unscaled at 300 dpi with its bottom-left corner at (x, y).
  Status image(const SignatureJpeg& signature, double x_mm, double y_mm) {
    HPDF_Image image = HPDF_LoadJpegImageFromMem(doc_.get(), reinterpret_cast<const HPDF_BYTE*>(signature.jpeg.data()),
                                                 static_cast<HPDF_UINT>(signature.jpeg.size()));
    if (!image) return failure();
    const double points_per_pixel = 72.0 / kSignatureDpi;
    return check(HPDF_Page_DrawImage(page_, image, static_cast<HPDF_REAL>(x_mm * kPointsPerMm),
                                     static_cast<HPDF_REAL>(y_mm * kPointsPerMm),
                                     static_cast<HPDF_REAL>(signature.width * points_per_pixel),
                                     static_cast<HPDF_REAL>(signature.height * points_per_pixel)));
  }

  // Declares the optional-content group and opens the page's marked content
  // for it; close_layer() ends it after the last drawing.
  Status open_layer(std::string_view name) {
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

    HPDF_Dict properties = HPDF_Dict_New(pdf->mmgr);
    if (!properties) return failure();
    FW_TRY(check(HPDF_Dict_Add(pdf->catalog, "OCProperties", properties)));
    HPDF_Array groups = HPDF_Array_New(pdf->mmgr);
    if (!groups) return failure();
    FW_TRY(check(HPDF_Dict_Add(properties, "OCGs", groups)));
    FW_TRY(check(HPDF_Array_Add(groups, group)));
    HPDF_Dict defaults = HPDF_Dict_New(pdf->mmgr);
    if (!defaults) return failure();
    FW_TRY(check(HPDF_Dict_Add(properties, "D", defaults)));
    HPDF_Array order = HPDF_Array_New(pdf->mmgr);
    if (!order) return failure();
    FW_TRY(check(HPDF_Dict_Add(defaults, "Order", order)));
    FW_TRY(check(HPDF_Array_Add(order, group)));
    HPDF_Array shown = HPDF_Array_New(pdf->mmgr);
    if (!shown) return failure();
    FW_TRY(check(HPDF_Dict_Add(defaults, "ON", shown)));
    FW_TRY(check(HPDF_Array_Add(shown, group)));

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

  Status close_layer() { return check(HPDF_Stream_WriteStr(static_cast<HPDF_PageAttr>(page_->attr)->stream, "EMC\n")); }

  Status set_title(std::string_view title) {
    // With an encoder set, libharu writes information strings as UTF-16.
    FW_TRY(check(HPDF_SetCurrentEncoder(doc_.get(), "WinAnsiEncoding")));
    return check(HPDF_SetInfoAttr(doc_.get(), HPDF_INFO_TITLE, utf8_to_winansi(title).c_str()));
  }

  Result<std::string> save() {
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

 private:
  Status check(HPDF_STATUS status) {
    if (status == HPDF_OK) return {};
    if (errors_.code == HPDF_OK) errors_.code = status;
    return failure();
  }
  std::unexpected<std::string> failure() const {
    return fail(fmt::format("libharu: erreur 0x{:04X} (détail {})", static_cast<unsigned>(errors_.code),
                            static_cast<unsigned>(errors_.detail)));
  }

  PdfErrors errors_;
  PdfDocument doc_;
  HPDF_Page page_ = nullptr;
  HPDF_Font regular_ = nullptr;
  HPDF_Font bold_ = nullptr;
  HPDF_Font oblique_ = nullptr;
};

std::optional<std::string> read_small_regular_file(const std::filesystem::path& path) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::is_regular_file(status)) return std::nullopt;
  const auto size = std::filesystem::file_size(path, ec);
  if (ec || size >= kMaxSignatureBytes) return std::nullopt;
  // Stops below the limit as well, in case the file grew since it was measured.
  auto bytes = read_file(path, kMaxSignatureBytes - 1);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

void append_bytes(void* context, void* data, int size) {
  static_cast<std::string*>(context)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
}

struct StbFree {
  void operator()(unsigned char* pixels) const { stbi_image_free(pixels); }
};

}  // namespace

std::string receipt_month_label(std::string_view mois) {
  const std::string as_date = std::string(mois) + "-01";
  auto date = parse_day(as_date, 1, 6);
  // The key must be exactly year-month: a longer text such as a full date fails.
  if (!date || std::count(mois.begin(), mois.end(), '-') != 1) return std::string(mois);
  return fmt::format("{} {}", kMonthNames[static_cast<unsigned>(date->month()) - 1], static_cast<int>(date->year()));
}

std::string receipt_amount(Money value) { return value.to_string() + " EUR"; }

std::string receipt_amount(double value) {
  if (const auto money = Money::from_euros(value)) return receipt_amount(*money);
  return fmt::format("{:.2f} EUR", value);
}

std::optional<SignatureJpeg> load_signature_jpeg(std::string_view signature_path) {
  std::string_view text = trim(signature_path);
  while (!text.empty() && text.front() == '"') text.remove_prefix(1);
  while (!text.empty() && text.back() == '"') text.remove_suffix(1);
  if (text.empty()) return std::nullopt;

  auto bytes = read_small_regular_file(std::filesystem::path(std::string(text)));
  if (!bytes) return std::nullopt;
  const auto* data = reinterpret_cast<const stbi_uc*>(bytes->data());
  const int length = static_cast<int>(bytes->size());
  int width = 0, height = 0, channels = 0;
  if (!stbi_info_from_memory(data, length, &width, &height, &channels)) return std::nullopt;
  if (width <= 0 || height <= 0 || static_cast<long long>(width) * height > kMaxSignaturePixels) return std::nullopt;
  std::unique_ptr<stbi_uc, StbFree> pixels(stbi_load_from_memory(data, length, &width, &height, &channels, 4));
  if (!pixels || width <= 0 || height <= 0) return std::nullopt;

  // The ink: pixels whose alpha is 11 or more.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    const stbi_uc* row = pixels.get() + static_cast<std::size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x) {
      if (row[x * 4 + 3] >= 11) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right <= left || bottom <= top) return std::nullopt;

  const int crop_width = right - left + 1;
  const int crop_height = bottom - top + 1;
  std::vector<unsigned char> flat(static_cast<std::size_t>(crop_width) * crop_height * 3);
  for (int y = 0; y < crop_height; ++y) {
    const stbi_uc* row = pixels.get() + (static_cast<std::size_t>(y + top) * width + left) * 4;
    unsigned char* out = flat.data() + static_cast<std::size_t>(y) * crop_width * 3;
    for (int x = 0; x < crop_width; ++x) {
      const double alpha = row[x * 4 + 3] / 255.0;
      for (int c = 0; c < 3; ++c) {
        const double value = std::round(row[x * 4 + c] * alpha + 255.0 * (1.0 - alpha));
        out[x * 3 + c] = static_cast<unsigned char>(std::clamp(value, 0.0, 255.0));
      }
    }
  }

  SignatureJpeg signature{.jpeg = {}, .width = crop_width, .height = crop_height};
  if (!stbi_write_jpg_to_func(&append_bytes, &signature.jpeg, crop_width, crop_height, 3, flat.data(), 90) ||
      signature.jpeg.empty()) {
    return std::nullopt;
  }
  return signature;
}

Result<std::string> render_quittance_document(const ReceiptContent& content,
                                              const std::optional<SignatureJpeg>& signature) {
  const auto& landlord = content.landlord;
  const auto& tenant = content.tenant;
  const auto& month = content.month;
  const std::string label = receipt_month_label(month.mois);

  ReceiptWriter pdf;
  FW_TRY(pdf.open());
  FW_TRY(pdf.set_title(fmt::format("Quittance - {} - {}", tenant.nom, label)));
  FW_TRY(pdf.open_layer(kLayerName));

  // Landlord and tenant blocks.
  const std::array<std::string, 5> landlord_lines = {landlord.societe, landlord.nom, landlord.adresse,
                                                     fmt::format("{} {}", landlord.codepostal, landlord.ville),
                                                     fmt::format("SIRET : {}", landlord.siret)};
  const std::array<std::string, 5> tenant_lines = {
      tenant.nom, tenant.adresse, fmt::format("{} {}", tenant.codepostal, tenant.ville),
      tenant.logement.empty() ? std::string() : fmt::format("Logement : {}", tenant.logement),
      fmt::format("Email : {}", tenant.email)};
  for (std::size_t i = 0; i < landlord_lines.size(); ++i) {
    const double y = 275.0 - 4.8 * static_cast<double>(i);
    FW_TRY(pdf.text(pdf.oblique(), 8.8, 20, y, landlord_lines[i]));
    FW_TRY(pdf.text(pdf.oblique(), 8.8, 118, y, tenant_lines[i]));
  }

  FW_TRY(pdf.rule(20, 190, 247.8));
  FW_TRY(pdf.text(pdf.bold(), 16, 52, 231.8, "QUITTANCE DE LOYER"));
  FW_TRY(pdf.text(pdf.regular(), 11, 80, 223.8, fmt::format("Mois de {}", label)));

  // Receipt sentences.
  const std::string date = receipt_date(month.paiement_date);
  FW_TRY(pdf.text(pdf.regular(), 11, 20, 201.8,
                  fmt::format("Je soussigné, {}, représentant de la société {},", landlord.nom, landlord.societe)));
  FW_TRY(pdf.text(pdf.regular(), 11, 20, 194.6,
                  fmt::format("certifie avoir reçu de {} la somme de {} au titre du loyer.", tenant.nom,
                              receipt_amount(month.total_percu))));
  FW_TRY(pdf.text(pdf.regular(), 11, 20, 187.4,
                  date.empty() ? std::string("Date de réception : non renseignée.")
                               : fmt::format("Date de réception : {}.", date)));
  FW_TRY(pdf.text(pdf.regular(), 11, 20, 180.2, fmt::format("Période concernée : {}.", label)));

  // Financial detail.
  FW_TRY(pdf.text(pdf.bold(), 11.2, 20, 166.2, "DETAIL FINANCIER"));
  auto row = [&](std::string_view name, Money amount, double y) {
    return pdf.text(pdf.regular(), 10.8, 30, y, fmt::format("{} {}", name, receipt_amount(amount)));
  };
  auto total_row = [&](std::string_view name, Money amount, double y) {
    return pdf.text(pdf.bold(), 10.8, 26, y, fmt::format("{} {}", name, receipt_amount(amount)));
  };
  FW_TRY(row("Loyer hors charges", tenant.loyer, 156.2));
  FW_TRY(row("Charges", tenant.charges, 149.0));
  double y = 141.8;
  if (month.total_depenses.is_positive()) {
    FW_TRY(row("Dépenses complémentaires", month.total_depenses, y));
    y = 134.6;
    for (const auto& expense : content.expenses) {
      FW_TRY(
          pdf.text(pdf.regular(), 10.8, 33, y, fmt::format("- {} {}", expense.label, receipt_amount(expense.montant))));
      y -= 7.2;
    }
  }
  FW_TRY(total_row("Total du", month.total_du, y));
  y -= 8.8;
  if (month.montant_locataire + month.montant_caf == month.total_percu) {
    FW_TRY(row("Paiement locataire", month.montant_locataire, y));
    y -= 7.2;
    if (month.montant_caf.is_positive()) {
      FW_TRY(row("Versement CAF", month.montant_caf, y));
      y -= 7.2;
    }
  } else {
    FW_TRY(row("Paiement reçu", month.total_percu, y));
    y -= 7.2;
  }
  FW_TRY(total_row("Total perçu", month.total_percu, y));
  FW_TRY(row("Reste à charge", month.reste_a_charge, y - 7.2));
  if (month.encours_cumule.is_positive()) FW_TRY(row("Encours global", month.encours_cumule, y - 14.4));

  // Footer.
  FW_TRY(pdf.text(pdf.regular(), 11, 120, 75.0,
                  fmt::format("Fait le {}", format_local(std::chrono::system_clock::now(), "%d/%m/%Y"))));
  FW_TRY(pdf.text(pdf.regular(), 11, 120, 69.0, fmt::format("{} - {}", landlord.nom, landlord.societe)));

  // A signature that cannot be used leaves the page without an image.
  if (signature) FW_TRY(pdf.image(*signature, 120, 44));

  FW_TRY(pdf.close_layer());
  return pdf.save();
}

Result<std::string> render_quittance_document(const ReceiptContent& content) {
  return render_quittance_document(content, load_signature_jpeg(content.landlord.signature_path));
}

Status render_quittance_pdf(const std::filesystem::path& output, const ReceiptContent& content,
                            const std::optional<SignatureJpeg>& signature) {
  FW_TRY_ASSIGN(bytes, render_quittance_document(content, signature));
  return write_file_replacing(output, bytes);
}

Status render_quittance_pdf(const std::filesystem::path& output, const ReceiptContent& content) {
  return render_quittance_pdf(output, content, load_signature_jpeg(content.landlord.signature_path));
}

}  // namespace fw
