#include "pdf/quittance_pdf.hpp"

#include <fmt/format.h>
#include <hpdf.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>

#include "pdf/pdf_writer.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"
#include "util/safe_files.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

constexpr double kSignatureDpi = 300.0;
constexpr const char* kLayerName = "Quittance";

// The header blocks' first line and columns; the landlord's column stops 2 mm
// short of the tenant's.
constexpr double kHeaderTop = 275.0;
constexpr double kLandlordX = 20;
constexpr double kTenantX = 118;
constexpr double kLandlordRight = kTenantX - 2;
// The distance between lines, by which a wrapped text moves what follows down.
constexpr double kHeaderStep = 4.8;
constexpr double kLineStep = 7.2;
constexpr double kFooterStep = 6.0;

constexpr std::array<std::string_view, 12> kMonthNames = {"janvier",   "février", "mars",     "avril",
                                                          "mai",       "juin",    "juillet",  "août",
                                                          "septembre", "octobre", "novembre", "décembre"};

// "05/03/2024".
std::string day_text(std::chrono::year_month_day day) {
  return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(day.day()), static_cast<unsigned>(day.month()),
                     static_cast<int>(day.year()));
}

std::string receipt_date(const std::optional<std::string>& paiement_date) {
  if (!paiement_date || is_blank(*paiement_date)) return {};
  std::string text = trimmed(*paiement_date);
  auto date = parse_day(text, 1, 6);
  if (!date) return text;
  return day_text(*date);
}

// Places the JPEG unscaled at 300 dpi with its bottom-left corner at (x, y).
Status draw_signature(PdfWriter& pdf, const SignatureJpeg& signature, double x_mm, double y_mm) {
  HPDF_Image image = HPDF_LoadJpegImageFromMem(pdf.doc(), reinterpret_cast<const HPDF_BYTE*>(signature.jpeg.data()),
                                               static_cast<HPDF_UINT>(signature.jpeg.size()));
  if (!image) return pdf.failure();
  const double points_per_pixel = 72.0 / kSignatureDpi;
  return pdf.check(HPDF_Page_DrawImage(pdf.page(), image, static_cast<HPDF_REAL>(x_mm * kPointsPerMm),
                                       static_cast<HPDF_REAL>(y_mm * kPointsPerMm),
                                       static_cast<HPDF_REAL>(signature.width * points_per_pixel),
                                       static_cast<HPDF_REAL>(signature.height * points_per_pixel)));
}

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

bool month_paid_in_full(Money reste_a_charge) { return !reste_a_charge.is_positive(); }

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
                                              const std::optional<SignatureJpeg>& signature,
                                              std::chrono::year_month_day made_on) {
  const auto& landlord = content.landlord;
  const auto& tenant = content.tenant;
  const auto& month = content.month;
  const std::string label = receipt_month_label(month.mois);
  // A quittance discharges the month: a month with a remainder gets a receipt for what was paid.
  const bool paid_in_full = month_paid_in_full(month.reste_a_charge);

  PdfWriter pdf;
  FW_TRY(pdf.open());
  FW_TRY_ASSIGN(regular, pdf.font("Helvetica"));
  FW_TRY_ASSIGN(bold, pdf.font("Helvetica-Bold"));
  FW_TRY_ASSIGN(oblique, pdf.font("Helvetica-Oblique"));
  FW_TRY(pdf.set_title(fmt::format("{} - {} - {}", paid_in_full ? "Quittance" : "Reçu", tenant.nom, label)));
  FW_TRY(pdf.open_layer(kLayerName));

  // How far wrapped lines have moved the rest of the page down.
  double shift = 0;
  auto put = [&](const PdfFont& font, double size, double x, double y, std::string_view text,
                 double line_height) -> Status {
    FW_TRY_ASSIGN(extra, pdf.text_lines(font, size, x, y - shift, text, line_height));
    shift += extra * line_height;
    return {};
  };

  // Landlord and tenant blocks, side by side: a line that wraps in either moves both blocks' next lines.
  const std::array<std::string, 5> landlord_lines = {landlord.societe, landlord.nom, landlord.adresse,
                                                     fmt::format("{} {}", landlord.codepostal, landlord.ville),
                                                     fmt::format("SIRET : {}", landlord.siret)};
  const std::array<std::string, 5> tenant_lines = {
      tenant.nom, tenant.adresse, fmt::format("{} {}", tenant.codepostal, tenant.ville),
      tenant.logement.empty() ? std::string() : fmt::format("Logement : {}", tenant.logement),
      fmt::format("Email : {}", tenant.email)};
  for (std::size_t i = 0; i < landlord_lines.size(); ++i) {
    const double y = kHeaderTop - kHeaderStep * static_cast<double>(i) - shift;
    FW_TRY_ASSIGN(landlord_extra,
                  pdf.text_lines(oblique, 8.8, kLandlordX, y, landlord_lines[i], kHeaderStep, kLandlordRight));
    FW_TRY_ASSIGN(tenant_extra, pdf.text_lines(oblique, 8.8, kTenantX, y, tenant_lines[i], kHeaderStep));
    shift += std::max(landlord_extra, tenant_extra) * kHeaderStep;
  }

  FW_TRY(pdf.rule(20, 190, 247.8 - shift));
  FW_TRY(put(bold, 16, 52, 231.8, paid_in_full ? "QUITTANCE DE LOYER" : "REÇU DE PAIEMENT", kLineStep));
  FW_TRY(put(regular, 11, 80, 223.8, fmt::format("Mois de {}", label), kLineStep));

  // Receipt sentences.
  const std::string date = receipt_date(month.paiement_date);
  FW_TRY(put(regular, 11, 20, 201.8,
             fmt::format("Je soussigné, {}, représentant de la société {},", landlord.nom, landlord.societe),
             kLineStep));
  const std::string received = receipt_amount(month.total_percu);
  FW_TRY(put(regular, 11, 20, 194.6,
             paid_in_full
                 ? fmt::format("certifie avoir reçu de {} la somme de {} au titre du loyer.", tenant.nom, received)
                 : fmt::format("certifie avoir reçu de {} la somme de {} à valoir sur le loyer de {}.", tenant.nom,
                               received, label),
             kLineStep));
  FW_TRY(put(
      regular, 11, 20, 187.4,
      date.empty() ? std::string("Date de réception : non renseignée.") : fmt::format("Date de réception : {}.", date),
      kLineStep));
  FW_TRY(put(regular, 11, 20, 180.2, fmt::format("Période concernée : {}.", label), kLineStep));

  // Financial detail.
  FW_TRY(put(bold, 11.2, 20, 166.2, "DETAIL FINANCIER", kLineStep));
  auto row = [&](std::string_view name, Money amount, double y) {
    return put(regular, 10.8, 30, y, fmt::format("{} {}", name, receipt_amount(amount)), kLineStep);
  };
  auto total_row = [&](std::string_view name, Money amount, double y) {
    return put(bold, 10.8, 26, y, fmt::format("{} {}", name, receipt_amount(amount)), kLineStep);
  };
  FW_TRY(row("Loyer hors charges", tenant.loyer, 156.2));
  FW_TRY(row("Charges", tenant.charges, 149.0));
  double y = 141.8;
  if (month.total_depenses.is_positive()) {
    FW_TRY(row("Dépenses complémentaires", month.total_depenses, y));
    y = 134.6;
    for (const auto& expense : content.expenses) {
      FW_TRY(
          put(regular, 10.8, 33, y, fmt::format("- {} {}", expense.label, receipt_amount(expense.montant)), kLineStep));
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
  FW_TRY(put(regular, 11, 120, 75.0, fmt::format("Fait le {}", day_text(made_on)), kFooterStep));
  FW_TRY(put(regular, 11, 120, 69.0, fmt::format("{} - {}", landlord.nom, landlord.societe), kFooterStep));

  // A signature that cannot be used leaves the page without an image.
  if (signature) FW_TRY(draw_signature(pdf, *signature, 120, 44 - shift));

  FW_TRY(pdf.close_layer());
  return pdf.save();
}

Result<std::string> render_quittance_document(const ReceiptContent& content,
                                              const std::optional<SignatureJpeg>& signature) {
  return render_quittance_document(content, signature, local_calendar_today());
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
