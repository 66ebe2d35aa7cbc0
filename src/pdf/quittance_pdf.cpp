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
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <variant>
#include <vector>

#include "pdf/pdf_writer.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"
#include "util/safe_files.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

constexpr double kSignatureDpi = 300.0;
constexpr const char* kLayerName = "Quittance";
constexpr const char* kNextLayerName = "Quittance suite";
constexpr std::string_view kDetailHeading = "DETAIL FINANCIER";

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

// What the receipt prints, worked out once for whichever layout draws it.
struct ReceiptTexts {
  std::array<std::string, 5> landlord;
  std::array<std::string, 5> tenant;
  std::string title;
  std::string month_line;
  std::array<std::string, 4> sentences;
  std::string loyer;
  std::string charges;
  std::optional<std::string> depenses;  // with the expense lines under it
  std::vector<std::string> expenses;
  std::string total_du;
  std::vector<std::string> payments;
  std::string total_percu;
  std::string reste;
  std::optional<std::string> encours;
  std::string made_on;
  std::string signatory;
};

struct ReceiptFonts {
  PdfFont regular;
  PdfFont bold;
  PdfFont oblique;
};

// What a page draws, in drawing order, kept until the layout is known to fit.
struct TextMark {
  PdfLine line;
  double x = 0;  // start of the baseline, mm
  double y = 0;
};
struct RuleMark {
  double x1 = 0;
  double x2 = 0;
  double y = 0;
};
struct ImageMark {
  double x = 0;  // bottom-left corner, mm
  double y = 0;
  double width_pt = 0;
  double height_pt = 0;
};
using Mark = std::variant<TextMark, RuleMark, ImageMark>;
using Page = std::vector<Mark>;

// Nothing may come closer to the page's edges than this.
constexpr double kMarginMm = 10;
constexpr double kPageHeightMm = 297;
// A default-width line is 1 pt thick.
constexpr double kRuleHalfMm = 0.5 / kPointsPerMm;
// What counts as touching, in mm: well below a printed dot.
constexpr double kToleranceMm = 0.01;

struct Box {
  double left, right, bottom, top;
};

// The area a mark covers; none for an empty text, which shows nothing.
std::optional<Box> box_of(const Mark& mark) {
  if (const auto* text = std::get_if<TextMark>(&mark)) {
    if (text->line.width_mm <= 0) return std::nullopt;
    return Box{text->x, text->x + text->line.width_mm, text->y - text->line.descent_mm, text->y + text->line.ascent_mm};
  }
  if (const auto* rule = std::get_if<RuleMark>(&mark)) {
    return Box{rule->x1, rule->x2, rule->y - kRuleHalfMm, rule->y + kRuleHalfMm};
  }
  const auto& image = std::get<ImageMark>(mark);
  return Box{image.x, image.x + image.width_pt / kPointsPerMm, image.y, image.y + image.height_pt / kPointsPerMm};
}

// Whether every page keeps its marks inside the margins and apart from each other.
bool pages_whole(const std::vector<Page>& pages) {
  for (const auto& page : pages) {
    std::vector<Box> boxes;
    for (const auto& mark : page) {
      if (auto box = box_of(mark)) boxes.push_back(*box);
    }
    for (const auto& box : boxes) {
      if (box.left < kMarginMm - kToleranceMm || box.right > kPageWidthMm - kMarginMm + kToleranceMm ||
          box.bottom < kMarginMm - kToleranceMm || box.top > kPageHeightMm - kMarginMm + kToleranceMm) {
        return false;
      }
    }
    // From the top down: a box can only meet the ones whose top is above its bottom.
    std::sort(boxes.begin(), boxes.end(), [](const Box& a, const Box& b) { return a.top > b.top; });
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size() && boxes[j].top > boxes[i].bottom + kToleranceMm; ++j) {
        if (boxes[j].left < boxes[i].right - kToleranceMm && boxes[i].left < boxes[j].right - kToleranceMm) {
          return false;
        }
      }
    }
  }
  return true;
}

double signature_points(int pixels) { return pixels * (72.0 / kSignatureDpi); }

// The writer's fitting of texts into lines, kept: the layouts tried one
// after another fit the same texts, and measuring a wrapped text in an
// embedded font is the costliest part of a receipt.
class TextFitter {
 public:
  explicit TextFitter(PdfWriter& pdf) : pdf_(pdf) {}

  Result<std::vector<PdfLine>> operator()(const PdfFont& font, double size, double x_mm, std::string_view text,
                                          double right_mm = kTextRightMm) {
    auto key = std::make_tuple(font.standard, size, x_mm, right_mm, std::string(text));
    if (auto found = fitted_.find(key); found != fitted_.end()) return found->second;
    FW_TRY_ASSIGN(lines, pdf_.fit_lines(font, size, x_mm, text, right_mm));
    return fitted_.emplace(std::move(key), std::move(lines)).first->second;
  }

 private:
  PdfWriter& pdf_;
  std::map<std::tuple<HPDF_Font, double, double, double, std::string>, std::vector<PdfLine>> fitted_;
};

// The page as it has always been drawn: each block at its own height, moved
// down by as much as the texts above it wrapped.
Result<Page> fixed_page(TextFitter& fit, const ReceiptFonts& fonts, const ReceiptTexts& texts,
                        const std::optional<SignatureJpeg>& signature) {
  Page page;
  auto place = [&](const PdfFont& font, double size, double x, double y, std::string_view text, double line_height,
                   double right = kTextRightMm) -> Result<int> {
    FW_TRY_ASSIGN(lines, fit(font, size, x, text, right));
    for (std::size_t i = 0; i < lines.size(); ++i) {
      page.emplace_back(TextMark{std::move(lines[i]), x, y - line_height * static_cast<double>(i)});
    }
    return std::max<int>(0, static_cast<int>(lines.size()) - 1);
  };
  // How far wrapped lines have moved the rest of the page down.
  double shift = 0;
  auto put = [&](const PdfFont& font, double size, double x, double y, std::string_view text,
                 double line_height) -> Status {
    FW_TRY_ASSIGN(extra, place(font, size, x, y - shift, text, line_height));
    shift += extra * line_height;
    return {};
  };

  // Landlord and tenant blocks, side by side: a line that wraps in either moves both blocks' next lines.
  for (std::size_t i = 0; i < texts.landlord.size(); ++i) {
    const double y = kHeaderTop - kHeaderStep * static_cast<double>(i) - shift;
    FW_TRY_ASSIGN(landlord_extra,
                  place(fonts.oblique, 8.8, kLandlordX, y, texts.landlord[i], kHeaderStep, kLandlordRight));
    FW_TRY_ASSIGN(tenant_extra, place(fonts.oblique, 8.8, kTenantX, y, texts.tenant[i], kHeaderStep));
    shift += std::max(landlord_extra, tenant_extra) * kHeaderStep;
  }

  page.emplace_back(RuleMark{20, 190, 247.8 - shift});
  FW_TRY(put(fonts.bold, 16, 52, 231.8, texts.title, kLineStep));
  FW_TRY(put(fonts.regular, 11, 80, 223.8, texts.month_line, kLineStep));

  // Receipt sentences.
  FW_TRY(put(fonts.regular, 11, 20, 201.8, texts.sentences[0], kLineStep));
  FW_TRY(put(fonts.regular, 11, 20, 194.6, texts.sentences[1], kLineStep));
  FW_TRY(put(fonts.regular, 11, 20, 187.4, texts.sentences[2], kLineStep));
  FW_TRY(put(fonts.regular, 11, 20, 180.2, texts.sentences[3], kLineStep));

  // Financial detail.
  FW_TRY(put(fonts.bold, 11.2, 20, 166.2, kDetailHeading, kLineStep));
  auto row = [&](std::string_view text, double y) { return put(fonts.regular, 10.8, 30, y, text, kLineStep); };
  auto total_row = [&](std::string_view text, double y) { return put(fonts.bold, 10.8, 26, y, text, kLineStep); };
  FW_TRY(row(texts.loyer, 156.2));
  FW_TRY(row(texts.charges, 149.0));
  double y = 141.8;
  if (texts.depenses) {
    FW_TRY(row(*texts.depenses, y));
    y = 134.6;
    for (const auto& expense : texts.expenses) {
      FW_TRY(put(fonts.regular, 10.8, 33, y, expense, kLineStep));
      y -= 7.2;
    }
  }
  FW_TRY(total_row(texts.total_du, y));
  y -= 8.8;
  for (const auto& payment : texts.payments) {
    FW_TRY(row(payment, y));
    y -= 7.2;
  }
  FW_TRY(total_row(texts.total_percu, y));
  FW_TRY(row(texts.reste, y - 7.2));
  if (texts.encours) FW_TRY(row(*texts.encours, y - 14.4));

  // Footer.
  FW_TRY(put(fonts.regular, 11, 120, 75.0, texts.made_on, kFooterStep));
  FW_TRY(put(fonts.regular, 11, 120, 69.0, texts.signatory, kFooterStep));

  // Unscaled at 300 dpi.
  if (signature) {
    page.emplace_back(
        ImageMark{120, 44 - shift, signature_points(signature->width), signature_points(signature->height)});
  }
  return page;
}

// The tighter distances of a receipt whose fixed page does not fit, baseline
// to baseline (to the rule, to the image's top).
constexpr double kTightRuleGap = 6;       // the header's last line to the rule
constexpr double kTightTitleGap = 10;     // the rule to the title
constexpr double kTightMonthGap = 8;      // the title to the month
constexpr double kTightSentenceGap = 12;  // the month to the first sentence
constexpr double kTightDetailGap = 10;    // the last sentence to the detail's heading
constexpr double kTightFirstRowGap = 8.8;
constexpr double kPaymentsGap = 8.8;  // "Total du" to the payments
constexpr double kFooterGap = 12;     // the detail's last row to "Fait le"
constexpr double kFooterTop = 75.0;   // "Fait le" never stands higher
constexpr double kSignatureGap = 5;   // the signatory's last line to the image
// Room for the image, from x = 120 to the right margin.
constexpr double kSignatureRight = 120;
constexpr double kSignatureMaxWidthMm = kPageWidthMm - kMarginMm - kSignatureRight;
constexpr double kSignatureMaxHeightMm = 40;

// Lays the receipt out from the top of the page down, each line a given
// distance below the last, and goes on on a new page where the next one would
// come within the bottom margin.
class Flow {
 public:
  explicit Flow(TextFitter& fit) : fit_(fit) {}

  std::vector<Page> pages{1};

  void new_page() {
    pages.emplace_back();
    last_.reset();
  }

  struct Column {
    const PdfFont& font;
    double x;
    std::string_view text;
    double right = kTextRightMm;
  };
  // Texts side by side in one size, their lines `step` apart, the first `gap` below the last line.
  Status columns(std::initializer_list<Column> columns, double size, double gap, double step) {
    std::vector<std::vector<PdfLine>> fitted;
    std::size_t count = 0;
    for (const auto& column : columns) {
      FW_TRY_ASSIGN(lines, fit_(column.font, size, column.x, column.text, column.right));
      count = std::max(count, lines.size());
      fitted.push_back(std::move(lines));
    }
    for (std::size_t k = 0; k < count; ++k) {
      double descent = 0;
      for (const auto& lines : fitted) {
        if (k < lines.size()) descent = std::max(descent, lines[k].descent_mm);
      }
      const double y = next_baseline(k == 0 ? gap : step, descent);
      auto x = columns.begin();
      for (auto& lines : fitted) {
        if (k < lines.size()) pages.back().emplace_back(TextMark{std::move(lines[k]), x->x, y});
        ++x;
      }
    }
    return {};
  }

  Status text(const PdfFont& font, double size, double x, std::string_view text, double gap) {
    return columns({{font, x, text}}, size, gap, kLineStep);
  }

  void rule(double gap) {
    const double y = next_baseline(gap, kRuleHalfMm);
    pages.back().emplace_back(RuleMark{20, 190, y});
  }

  // "Fait le", the signatory and the signature under them, kept together:
  // where the page would be left without them, at the foot of the next one.
  Status footer(const PdfFont& font, std::initializer_list<std::string_view> texts,
                const std::optional<SignatureJpeg>& signature) {
    std::vector<PdfLine> lines;
    for (const auto text : texts) {
      FW_TRY_ASSIGN(fitted, fit_(font, 11, kSignatureRight, text));
      for (auto& line : fitted) lines.push_back(std::move(line));
    }
    double width = 0, height = 0;
    if (signature) {
      width = signature_points(signature->width);
      height = signature_points(signature->height);
      // Made smaller, never larger, to stay in its room.
      const double scale =
          std::min({1.0, kSignatureMaxWidthMm * kPointsPerMm / width, kSignatureMaxHeightMm * kPointsPerMm / height});
      width *= scale;
      height *= scale;
    }
    const double last_line = kFooterStep * static_cast<double>(lines.size() - 1);
    const double depth =
        signature ? last_line + kSignatureGap + height / kPointsPerMm : last_line + lines.back().descent_mm;

    double top = last_ ? std::min(kFooterTop, *last_ - kFooterGap) : kFooterTop;
    if (top - depth < kMarginMm) {
      if (last_) new_page();
      top = std::clamp(kMarginMm + depth, kFooterTop, kHeaderTop);
    }
    last_ = top + kFooterStep;
    for (auto& line : lines) {
      const double y = next_baseline(kFooterStep, line.descent_mm);
      pages.back().emplace_back(TextMark{std::move(line), kSignatureRight, y});
    }
    if (signature) {
      double image_top = *last_ - kSignatureGap;
      if (image_top - height / kPointsPerMm < kMarginMm) {
        new_page();
        image_top = kHeaderTop;
      }
      pages.back().emplace_back(ImageMark{kSignatureRight, image_top - height / kPointsPerMm, width, height});
    }
    return {};
  }

 private:
  // The baseline of a line `gap` below the last one, or of the first line of a new page.
  double next_baseline(double gap, double descent) {
    double y = last_ ? *last_ - gap : kHeaderTop;
    if (y - descent < kMarginMm) {
      new_page();
      y = kHeaderTop;
    }
    last_ = y;
    return y;
  }

  TextFitter& fit_;
  std::optional<double> last_;  // the last line's baseline on the current page; none on an empty page
};

// The receipt with tighter space between its blocks; with `detail_apart`,
// the financial detail, the footer and the signature start a second page.
Result<std::vector<Page>> flowing_pages(TextFitter& fit, const ReceiptFonts& fonts, const ReceiptTexts& texts,
                                        const std::optional<SignatureJpeg>& signature, bool detail_apart) {
  Flow flow(fit);
  for (std::size_t i = 0; i < texts.landlord.size(); ++i) {
    FW_TRY(flow.columns(
        {{fonts.oblique, kLandlordX, texts.landlord[i], kLandlordRight}, {fonts.oblique, kTenantX, texts.tenant[i]}},
        8.8, kHeaderStep, kHeaderStep));
  }
  flow.rule(kTightRuleGap);
  FW_TRY(flow.text(fonts.bold, 16, 52, texts.title, kTightTitleGap));
  FW_TRY(flow.text(fonts.regular, 11, 80, texts.month_line, kTightMonthGap));
  for (std::size_t i = 0; i < texts.sentences.size(); ++i) {
    FW_TRY(flow.text(fonts.regular, 11, 20, texts.sentences[i], i == 0 ? kTightSentenceGap : kLineStep));
  }

  if (detail_apart) flow.new_page();
  FW_TRY(flow.text(fonts.bold, 11.2, 20, kDetailHeading, kTightDetailGap));
  FW_TRY(flow.text(fonts.regular, 10.8, 30, texts.loyer, kTightFirstRowGap));
  FW_TRY(flow.text(fonts.regular, 10.8, 30, texts.charges, kLineStep));
  if (texts.depenses) {
    FW_TRY(flow.text(fonts.regular, 10.8, 30, *texts.depenses, kLineStep));
    for (const auto& expense : texts.expenses) FW_TRY(flow.text(fonts.regular, 10.8, 33, expense, kLineStep));
  }
  FW_TRY(flow.text(fonts.bold, 10.8, 26, texts.total_du, kLineStep));
  for (std::size_t i = 0; i < texts.payments.size(); ++i) {
    FW_TRY(flow.text(fonts.regular, 10.8, 30, texts.payments[i], i == 0 ? kPaymentsGap : kLineStep));
  }
  FW_TRY(flow.text(fonts.bold, 10.8, 26, texts.total_percu, kLineStep));
  FW_TRY(flow.text(fonts.regular, 10.8, 30, texts.reste, kLineStep));
  if (texts.encours) FW_TRY(flow.text(fonts.regular, 10.8, 30, *texts.encours, kLineStep));

  FW_TRY(flow.footer(fonts.regular, {texts.made_on, texts.signatory}, signature));
  return std::move(flow.pages);
}

// Draws the marks, each page after the first in a layer of its own.
Status draw_pages(PdfWriter& pdf, const std::vector<Page>& pages, const std::optional<SignatureJpeg>& signature) {
  for (std::size_t p = 0; p < pages.size(); ++p) {
    if (p > 0) {
      FW_TRY(pdf.close_layer());
      FW_TRY(pdf.add_page());
      FW_TRY(pdf.open_layer(kNextLayerName));
    }
    for (const auto& mark : pages[p]) {
      if (const auto* text = std::get_if<TextMark>(&mark)) {
        FW_TRY(pdf.draw_line(text->line, text->x, text->y));
      } else if (const auto* rule = std::get_if<RuleMark>(&mark)) {
        FW_TRY(pdf.rule(rule->x1, rule->x2, rule->y));
      } else if (const auto* placed = std::get_if<ImageMark>(&mark); placed && signature) {
        HPDF_Image image =
            HPDF_LoadJpegImageFromMem(pdf.doc(), reinterpret_cast<const HPDF_BYTE*>(signature->jpeg.data()),
                                      static_cast<HPDF_UINT>(signature->jpeg.size()));
        if (!image) return pdf.failure();
        FW_TRY(pdf.check(HPDF_Page_DrawImage(pdf.page(), image, static_cast<HPDF_REAL>(placed->x * kPointsPerMm),
                                             static_cast<HPDF_REAL>(placed->y * kPointsPerMm),
                                             static_cast<HPDF_REAL>(placed->width_pt),
                                             static_cast<HPDF_REAL>(placed->height_pt))));
      }
    }
  }
  return pdf.close_layer();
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

  ReceiptTexts texts;
  texts.landlord = {landlord.societe, landlord.nom, landlord.adresse,
                    fmt::format("{} {}", landlord.codepostal, landlord.ville),
                    fmt::format("SIRET : {}", landlord.siret)};
  texts.tenant = {tenant.nom, tenant.adresse, fmt::format("{} {}", tenant.codepostal, tenant.ville),
                  tenant.logement.empty() ? std::string() : fmt::format("Logement : {}", tenant.logement),
                  fmt::format("Email : {}", tenant.email)};
  texts.title = paid_in_full ? "QUITTANCE DE LOYER" : "REÇU DE PAIEMENT";
  texts.month_line = fmt::format("Mois de {}", label);
  const std::string date = receipt_date(month.paiement_date);
  const std::string received = receipt_amount(month.total_percu);
  texts.sentences = {
      fmt::format("Je soussigné, {}, représentant de la société {},", landlord.nom, landlord.societe),
      paid_in_full ? fmt::format("certifie avoir reçu de {} la somme de {} au titre du loyer.", tenant.nom, received)
                   : fmt::format("certifie avoir reçu de {} la somme de {} à valoir sur le loyer de {}.", tenant.nom,
                                 received, label),
      date.empty() ? std::string("Date de réception : non renseignée.") : fmt::format("Date de réception : {}.", date),
      fmt::format("Période concernée : {}.", label)};
  auto row = [](std::string_view name, Money amount) { return fmt::format("{} {}", name, receipt_amount(amount)); };
  texts.loyer = row("Loyer hors charges", tenant.loyer);
  texts.charges = row("Charges", tenant.charges);
  if (month.total_depenses.is_positive()) {
    texts.depenses = row("Dépenses complémentaires", month.total_depenses);
    for (const auto& expense : content.expenses) {
      texts.expenses.push_back(fmt::format("- {} {}", expense.label, receipt_amount(expense.montant)));
    }
  }
  texts.total_du = row("Total du", month.total_du);
  if (month.montant_locataire + month.montant_caf == month.total_percu) {
    texts.payments.push_back(row("Paiement locataire", month.montant_locataire));
    if (month.montant_caf.is_positive()) texts.payments.push_back(row("Versement CAF", month.montant_caf));
  } else {
    texts.payments.push_back(row("Paiement reçu", month.total_percu));
  }
  texts.total_percu = row("Total perçu", month.total_percu);
  texts.reste = row("Reste à charge", month.reste_a_charge);
  if (month.encours_cumule.is_positive()) texts.encours = row("Encours global", month.encours_cumule);
  texts.made_on = fmt::format("Fait le {}", day_text(made_on));
  texts.signatory = fmt::format("{} - {}", landlord.nom, landlord.societe);

  PdfWriter pdf;
  FW_TRY(pdf.open());
  FW_TRY_ASSIGN(regular, pdf.font("Helvetica"));
  FW_TRY_ASSIGN(bold, pdf.font("Helvetica-Bold"));
  FW_TRY_ASSIGN(oblique, pdf.font("Helvetica-Oblique"));
  const ReceiptFonts fonts{regular, bold, oblique};
  FW_TRY(pdf.set_title(fmt::format("{} - {} - {}", paid_in_full ? "Quittance" : "Reçu", tenant.nom, label)));
  FW_TRY(pdf.open_layer(kLayerName));

  // The page as always when it is whole; else its blocks closer together;
  // else the financial detail, the footer and the signature on a second page.
  TextFitter fit(pdf);
  FW_TRY_ASSIGN(fixed, fixed_page(fit, fonts, texts, signature));
  std::vector<Page> pages{std::move(fixed)};
  if (!pages_whole(pages)) {
    FW_TRY_ASSIGN(tight, flowing_pages(fit, fonts, texts, signature, false));
    if (tight.size() == 1) {
      pages = std::move(tight);
    } else {
      FW_TRY_ASSIGN(apart, flowing_pages(fit, fonts, texts, signature, true));
      pages = std::move(apart);
    }
  }
  FW_TRY(draw_pages(pdf, pages, signature));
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
