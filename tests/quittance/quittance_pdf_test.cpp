// The receipt PDF read back with poppler's tools: every line at its place and
// size, the fonts, the title, the layer and the signature image.

#include "pdf/quittance_pdf.hpp"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <regex>

#include "quittance/receipt_fixture.hpp"
#include "support/process.hpp"
#include "support/report_reading.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// PDF lengths are in points, 72 to the inch of 25.4 mm, so one millimetre is about 2.835 points.
// Dividing by this turns the readings of pdftotext into the millimetres the expectations use.
constexpr double kPointsPerMm = 72.0 / 25.4;
// Height of an A4 page in points. pdftotext measures down from the top edge while the expected
// places are measured up from the bottom, so vertical readings are subtracted from this.
constexpr double kPageHeight = 841.89;

// A font's ascent and descent, in thousandths of the font size, from which a
// word's box gives its baseline and size.
struct FontMetrics {
  double ascent;
  double descent;
};
// The two add up to 925, so a word set in 11 pt has a box 10.175 points high, and 10.175 × 1000 /
// 925 gives the 11 back.
constexpr FontMetrics kHelvetica{718, 207};
// The embedded DejaVu Sans that draws the texts WinAnsi cannot hold.
constexpr FontMetrics kDejaVu{928, 236};

// The text without its first `count` lines.
std::string drop_lines(std::string text, int count) {
  for (int i = 0; i < count; ++i) {
    const auto end = text.find('\n');
    // When the text has fewer lines than asked, everything is erased and further rounds do
    // nothing, so the result is empty rather than an error.
    text.erase(0, end == std::string::npos ? text.size() : end + 1);
  }
  return text;
}

struct TextLine {
  std::string text;
  double x = 0;     // mm from the left
  double y = 0;     // baseline, mm from the bottom
  double size = 0;  // points
};

std::string unescape(std::string text) {
  for (const auto& [entity, plain] : std::initializer_list<std::pair<std::string, std::string>>{
           {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}}) {
    for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + plain.size())) {
      text.replace(at, entity.size(), plain);
    }
  }
  return text;
}

struct Word {
  double x_min, y_min, x_max, y_max;  // points, from the top-left corner
  std::string text;
};

std::vector<Word> parse_words(const std::string& html) {
  // Groups 1 to 4 are the box and group 5 the text. The text group stops at the first "<", which
  // works because pdftotext writes that character as an entity inside a word.
  static const std::regex word_re(
      R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  std::vector<Word> words;
  for (std::sregex_iterator it(html.begin(), html.end(), word_re), end; it != end; ++it) {
    words.push_back(
        {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), unescape((*it)[5])});
  }
  return words;
}

std::vector<Word> read_words(const fs::path& pdf) {
  return parse_words(run_tool("pdftotext", {"-bbox", pdf.string(), "-"}));
}

// The words of each page.
std::vector<std::vector<Word>> read_page_words(const fs::path& pdf) {
  const std::string html = run_tool("pdftotext", {"-bbox", pdf.string(), "-"});
  std::vector<std::vector<Word>> pages;
  // Each slice runs from one page tag to the next, the last one to the end of the output, where
  // npos also ends the loop. A page without words still adds an empty list, so index p stays page
  // p + 1.
  for (auto at = html.find("<page "); at != std::string::npos;) {
    const auto next = html.find("<page ", at + 1);
    pages.push_back(parse_words(html.substr(at, next == std::string::npos ? std::string::npos : next - at)));
    at = next;
  }
  return pages;
}

// The lines of these words: words on one baseline, split where a gap is wider
// than a column gutter; baseline and size read as if every word were in `metrics`.
std::vector<TextLine> lines_of(std::vector<Word> words, FontMetrics metrics = kHelvetica) {
  std::stable_sort(words.begin(), words.end(), [](const Word& a, const Word& b) {
    if (std::abs(a.y_min - b.y_min) > 0.05) return a.y_min < b.y_min;
    return a.x_min < b.x_min;
  });
  std::vector<TextLine> lines;
  // Points into the by-value parameter, which no longer changes once it is sorted, so the pointer
  // stays valid through the loop.
  const Word* previous = nullptr;
  for (const auto& word : words) {
    const double height = word.y_max - word.y_min;
    // 20 points are about 7 mm. A label and its amount join into one line, while the landlord's
    // block at 20 mm and the tenant's at 118 mm stay two lines although they share baselines.
    const bool joins = previous && std::abs(previous->y_min - word.y_min) <= 0.05 && word.x_min - previous->x_max < 20;
    if (joins) {
      lines.back().text += " " + word.text;
    } else {
      // The box is split in the proportion of ascent to descent. For 11 pt Helvetica it is 10.175
      // points high and the baseline lies 7.898 points below its top. With the wrong metrics, both
      // the baseline and the size come out wrong.
      const double baseline = word.y_min + height * metrics.ascent / (metrics.ascent + metrics.descent);
      lines.push_back({word.text, word.x_min / kPointsPerMm, (kPageHeight - baseline) / kPointsPerMm,
                       height * 1000 / (metrics.ascent + metrics.descent)});
    }
    previous = &word;
  }
  return lines;
}

// The page's lines.
std::vector<TextLine> read_lines(const fs::path& pdf, FontMetrics metrics = kHelvetica) {
  // The words of all pages go in as one list, so lines at the same height on different pages would
  // mix. Use this for receipts of one page; document_text goes page by page.
  return lines_of(read_words(pdf), metrics);
}

std::string all_text(const std::vector<TextLine>& lines) {
  std::string all;
  for (const auto& line : lines) all += line.text + "\n";
  return all;
}

// Each wanted line is there, at its place and size; others may be too.
void expect_lines_among(const std::vector<TextLine>& got, const std::vector<TextLine>& want) {
  for (const auto& line : want) {
    SCOPED_TRACE(line.text);
    // Lines are looked up by their whole text and the first match is the one measured, so a wanted
    // text should occur once on the page.
    auto found = std::find_if(got.begin(), got.end(), [&](const TextLine& l) { return l.text == line.text; });
    // A fatal assertion leaves only this helper: the lines after the missing one go unchecked, but
    // the calling test carries on.
    ASSERT_NE(found, got.end()) << "line missing from\n" << all_text(got);
    EXPECT_NEAR(found->x, line.x, 0.05);
    EXPECT_NEAR(found->y, line.y, 0.05);
    EXPECT_NEAR(found->size, line.size, 0.05);
  }
}

// Finding every wanted line and then comparing the counts shows that nothing else is printed,
// provided the wanted texts differ from each other. This is how a test proves that a row is absent
// without naming it.
void expect_lines(const std::vector<TextLine>& got, const std::vector<TextLine>& want) {
  expect_lines_among(got, want);
  EXPECT_EQ(got.size(), want.size()) << all_text(got);
}

// How far right the page's text reaches, in mm.
double right_edge(const fs::path& pdf) {
  double right = 0;
  for (const auto& word : read_words(pdf)) right = std::max(right, word.x_max / kPointsPerMm);
  return right;
}

// What a tool wrote on its error stream (poppler reports malformed files there).
std::string tool_errors(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess tool(program, args, {});
  tool.wait(std::chrono::minutes(1));
  (void)tool.output();
  return tool.error_output();
}

std::string png(int width, int height, const std::function<std::array<unsigned char, 4>(int, int)>& pixel) {
  // Four bytes per pixel, RGBA, row after row from the top. The size is widened before the
  // multiplication so that it isn't worked out in int.
  std::vector<unsigned char> data(static_cast<std::size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto p = pixel(x, y);
      std::copy(p.begin(), p.end(), data.begin() + (static_cast<std::size_t>(y) * width + x) * 4);
    }
  }
  std::string out;
  // The writer takes a plain C callback, so the lambda captures nothing and receives the output
  // string through the context pointer. The last argument is the length of a row in bytes.
  stbi_write_png_to_func(
      [](void* c, void* d, int n) { static_cast<std::string*>(c)->append(static_cast<char*>(d), n); }, &out, width,
      height, 4, data.data(), width * 4);
  return out;
}

// 600 × 200 pixels, transparent but for a 500 × 100 block of dark blue ink.
std::string signature_png() {
  return png(600, 200, [](int x, int y) -> std::array<unsigned char, 4> {
    // The ink covers columns 50 to 549 and rows 50 to 149, leaving a margin of 50 pixels on each
    // side. The transparent pixels carry red, so a reader that ignored the alpha channel would
    // show a red frame instead of cropping it away.
    if (x >= 50 && x < 550 && y >= 50 && y < 150) return {20, 20, 120, 255};
    return {255, 0, 0, 0};
  });
}

void write(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A signature of solid dark blue ink, `width` × `height` pixels.
std::string ink_png(int width, int height) {
  return png(width, height, [](int, int) -> std::array<unsigned char, 4> { return {20, 20, 120, 255}; });
}

// An area of a page in mm from its bottom-left corner.
struct Area {
  double left, right, bottom, top;
};

bool overlap(const Area& a, const Area& b) {
  // Areas that share an edge, or pass it by up to 0.01 mm, don't count as overlapping. With
  // a.right at 50.005 and b.left at 50, the test 50 < 49.995 fails and the two are only touching.
  constexpr double kTouch = 0.01;
  return a.left < b.right - kTouch && b.left < a.right - kTouch && a.bottom < b.top - kTouch &&
         b.bottom < a.top - kTouch;
}

Area area_of(const Word& word) {
  // The vertical axis turns over here: y_max, the lower edge when measured from the top, becomes
  // the bottom, and y_min becomes the top.
  return {word.x_min / kPointsPerMm, word.x_max / kPointsPerMm, (kPageHeight - word.y_max) / kPointsPerMm,
          (kPageHeight - word.y_min) / kPointsPerMm};
}

// The page (from 1) that holds the signature image, 0 when none does.
int signature_page(const fs::path& pdf) {
  // pdfimages prints two heading lines and then one row per image, starting with its page number.
  // std::stoi skips the leading blanks and stops after that number, so the rest of the row doesn't
  // matter.
  const std::string listed = drop_lines(run_tool("pdfimages", {"-list", pdf.string()}), 2);
  // A receipt holds at most one image. A separate transparency mask would be listed as a row of
  // its own and fail here too.
  EXPECT_LE(std::count(listed.begin(), listed.end(), '\n'), 1) << listed;
  return listed.empty() ? 0 : std::stoi(listed);
}

// Where the dark blue ink of the signature shows on a page rendered at 100 dpi.
std::optional<Area> ink_area(const fs::path& pdf, int page, const fs::path& folder) {
  const fs::path stem = folder / "rendered";
  // The first and last page are the same, and -singlefile keeps the page number out of the file
  // name, so the result is exactly the stem plus ".png".
  run_tool("pdftoppm", {"-png", "-r", "100", "-f", std::to_string(page), "-l", std::to_string(page), "-singlefile",
                        pdf.string(), stem.string()});
  const std::string bytes = read_file(stem.string() + ".png");
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()), static_cast<int>(bytes.size()), &width,
                            &height, &channels, 3),
      &stbi_image_free);
  if (!pixels) return std::nullopt;
  // The bounds start inside out, so the first ink pixel sets all four. If none is found, right
  // keeps its -1, which is the sign for "no ink" below.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const stbi_uc* p = pixels.get() + (static_cast<std::size_t>(y) * width + x) * 3;
      // The ink is (20, 20, 120), and the thresholds leave room for JPEG loss. White paper fails
      // on red, black text on blue, and the grey edges of letters fail because their three
      // channels are about equal.
      if (p[2] > 80 && p[0] < 60 && p[1] < 60) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0) return std::nullopt;
  const double mm_per_px = 25.4 / 100;
  // One pixel is 0.254 mm. The +1 takes the outer edge of the last pixel, and 297 mm is the height
  // of A4. A last ink row of 995 gives 297 - 996 × 0.254, about 44.02 mm from the bottom.
  return Area{left * mm_per_px, (right + 1) * mm_per_px, 297 - (bottom + 1) * mm_per_px, 297 - top * mm_per_px};
}

// Every page whole: each word and the signature's ink at least 10 mm inside the
// page's edges (the bottom one above all), and nothing drawn over anything else.
void expect_whole_pages(const fs::path& pdf, bool signed_, const fs::path& folder) {
  const auto pages = read_page_words(pdf);
  const int with_signature = signature_page(pdf);
  // Compares presence only: page 0 stands for no image. The callers check for themselves which
  // page carries it.
  EXPECT_EQ(with_signature != 0, signed_);
  for (std::size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p + 1));
    std::vector<Area> areas;
    for (const auto& word : pages[p]) {
      const Area area = area_of(word);
      EXPECT_GE(area.bottom, 10) << word.text;
      EXPECT_GE(area.left, 10) << word.text;
      // The page is 210 × 297 mm, so a 10 mm margin ends at 200 and 287. The extra hundredth
      // allows for text set right up to the right margin.
      EXPECT_LE(area.right, 200.01) << word.text;
      EXPECT_LE(area.top, 287) << word.text;
      // Compared with the earlier words only, so each pair is tested once. Areas are added in word
      // order, which keeps areas[i] matched with pages[p][i] for the messages.
      for (std::size_t i = 0; i < areas.size(); ++i) {
        EXPECT_FALSE(overlap(area, areas[i])) << word.text << " over " << pages[p][i].text;
      }
      areas.push_back(area);
    }
    // Only the page with the signature is rendered. On an unsigned receipt with_signature is 0,
    // which no page number equals, so nothing is rendered at all.
    if (static_cast<int>(p + 1) != with_signature) continue;
    const auto ink = ink_area(pdf, with_signature, folder);
    ASSERT_TRUE(ink) << "no signature drawn on its page";
    // The rendering rounds to whole pixels of a quarter millimetre.
    EXPECT_GE(ink->bottom, 10 - 0.26);
    EXPECT_LE(ink->right, 200 + 0.26);
    EXPECT_GE(ink->left, 10);
    for (std::size_t i = 0; i < areas.size(); ++i) {
      // The ink counts as its whole bounding box, so text standing in a blank corner of a
      // signature would fail as well.
      EXPECT_FALSE(overlap(*ink, areas[i])) << "signature over " << pages[p][i].text;
    }
  }
}

// The text of every page in reading order, pages one after another.
std::string document_text(const fs::path& pdf) {
  std::string text;
  // Lines are built page by page, so equal heights on two pages never merge. Each page ends with a
  // form feed on a line of its own, which lets callers find page breaks by searching for it.
  for (auto& words : read_page_words(pdf)) text += all_text(lines_of(std::move(words))) + "\f\n";
  return text;
}

// Each text comes after the one before it.
void expect_in_order(const std::string& text, const std::vector<std::string>& wanted) {
  std::size_t at = 0;
  for (const auto& line : wanted) {
    const auto found = text.find(line, at);
    EXPECT_NE(found, std::string::npos) << line << " missing or out of order in\n" << text;
    // The search goes on after the match, so a text listed twice must occur twice. After a miss
    // the position stays where it was, so the remaining texts are still checked from the last one
    // found.
    if (found != std::string::npos) at = found + line.size();
  }
}

class QuittancePdfTest : public ReceiptFixture {
 protected:
  // A receipt made through the command carries the current local date, so the expected line is
  // worked out at run time. Tests that draw a document directly pass a fixed date instead.
  std::string today() const { return format_local(std::chrono::system_clock::now(), "%d/%m/%Y"); }

  fs::path generate(std::int64_t tenant, const std::string& mois) {
    return ok("generate_quittance", {{"locataireId", tenant}, {"mois", mois}}).get<std::string>();
  }

  // The lines shared by the receipts of the fixture's usual landlord and tenant, at their
  // unshifted places. Callers add the month, the sentences and the rows that depend on the
  // figures, then compare the whole page.
  std::vector<TextLine> header_lines(bool logement = true, const std::string& title = "QUITTANCE DE LOYER") const {
    std::vector<TextLine> lines = {
        {"SCI Les Tilleuls", 20, 275.0, 8.8},
        {"Jean Dupré", 20, 270.2, 8.8},
        {"3 rue des Écoles", 20, 265.4, 8.8},
        {"75005 Paris", 20, 260.6, 8.8},
        {"SIRET : 123 456 789 00012", 20, 255.8, 8.8},
        {"Zoé Martin", 118, 275.0, 8.8},
        {"12 avenue Foch", 118, 270.2, 8.8},
        {"69006 Lyon", 118, 265.4, 8.8},
        {"Email : zoe@example.test", 118, 255.8, 8.8},
        {title, 52, 231.8, 16},
        {"Je soussigné, Jean Dupré, représentant de la société SCI Les Tilleuls,", 20, 201.8, 11},
        {"DETAIL FINANCIER", 20, 166.2, 11.2},
        {"Loyer hors charges 650.00 EUR", 30, 156.2, 10.8},
        {"Charges 50.00 EUR", 30, 149.0, 10.8},
        {"Fait le " + today(), 120, 75.0, 11},
        {"Jean Dupré - SCI Les Tilleuls", 120, 69.0, 11},
    };
    // The lodging has a row of its own between the town at 265.4 and the e-mail at 255.8. Without
    // a lodging that row stays blank: the e-mail line doesn't move up.
    if (logement) lines.push_back({"Logement : Appartement 3B", 118, 260.6, 8.8});
    return lines;
  }
};

TEST_F(QuittancePdfTest, ReceiptWithoutExpensesHasEveryLineAtItsPlace) {
  add_bailleur();
  const auto tenant = add_tenant("Zoé Martin");
  add_month(tenant, "2024-03");
  const auto pdf = generate(tenant, "2024-03");

  auto want = header_lines();
  // Detail rows step down by 7.2 mm, except that 8.8 mm follow the total due: 141.8, then 133.0,
  // then 125.8. An added or missing row moves all those below it.
  for (TextLine line : std::initializer_list<TextLine>{
           {"Mois de mars 2024", 80, 223.8, 11},
           {"certifie avoir reçu de Zoé Martin la somme de 650.00 EUR au titre du loyer.", 20, 194.6, 11},
           {"Date de réception : 05/03/2024.", 20, 187.4, 11},
           {"Période concernée : mars 2024.", 20, 180.2, 11},
           {"Total du 650.00 EUR", 26, 141.8, 10.8},
           {"Paiement locataire 500.00 EUR", 30, 133.0, 10.8},
           {"Versement CAF 150.00 EUR", 30, 125.8, 10.8},
           {"Total perçu 650.00 EUR", 26, 118.6, 10.8},
           {"Reste à charge 0.00 EUR", 30, 111.4, 10.8},
           {"Encours global 150.00 EUR", 30, 104.2, 10.8},
       }) {
    want.push_back(line);
  }
  expect_lines(read_lines(pdf), want);

  // The three standard fonts in WinAnsi, none embedded.
  const std::string fonts = run_tool("pdffonts", {pdf.string()});
  // The blank after each name keeps "Helvetica " from matching the row of Helvetica-Bold. The name
  // must start its row, so one with a subset prefix wouldn't match, and the final "no" is the
  // embedded column.
  for (const char* name : {"Helvetica ", "Helvetica-Bold ", "Helvetica-Oblique "}) {
    EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string("\\n") + name + "\\s+Type 1\\s+WinAnsi\\s+no")))
        << name << "\n"
        << fonts;
  }
  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Title:           Quittance - Zoé Martin - mars 2024\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Pages:           1\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Page size:       595.276 x 841.89 pts (A4)"), std::string::npos) << info;

  // The page sits in one optional-content group named "Quittance", on by default.
  const std::string bytes = read_file(pdf);
  // The back-references require one and the same object number in the list of groups, in the order
  // and in the ones switched on. The match runs on the raw file, so these dictionaries have to be
  // written uncompressed.
  EXPECT_TRUE(std::regex_search(
      bytes,
      std::regex(R"(/OCProperties <<\s*/OCGs \[ (\d+) 0 R \]\s*/D <<\s*/Order \[ \1 0 R \]\s*/ON \[ \1 0 R \])")));
  EXPECT_TRUE(std::regex_search(bytes, std::regex(R"(/Type /OCG\s*/Name \(Quittance\))")));
  EXPECT_TRUE(std::regex_search(bytes, std::regex(R"(/Properties <<\s*/OC0 \d+ 0 R)")));
}

TEST_F(QuittancePdfTest, AMonthWithARemainderGetsAPaymentReceipt) {
  add_bailleur();
  const auto tenant = add_tenant("Zoé Martin");
  // 1485.00 due, 965.25 received, 519.75 left.
  add_month(tenant, "2026-10",
            {.montant_locataire = 965.25,
             .montant_caf = 0,
             .paiement_date = "2026-10-07",
             .total_du = 1485,
             .total_percu = 965.25,
             .reste_a_charge = 519.75,
             .encours_cumule = 519.75});
  const fs::path pdf = generate(tenant, "2026-10");

  // With no CAF payment its row is left out and the rows below close up: the total received stands
  // at 125.8 here, against 118.6 on a receipt with both payments.
  auto want = header_lines(true, "REÇU DE PAIEMENT");
  for (TextLine line : std::initializer_list<TextLine>{
           {"Mois de octobre 2026", 80, 223.8, 11},
           {"certifie avoir reçu de Zoé Martin la somme de 965.25 EUR à valoir sur le loyer de octobre 2026.", 20,
            194.6, 11},
           {"Date de réception : 07/10/2026.", 20, 187.4, 11},
           {"Période concernée : octobre 2026.", 20, 180.2, 11},
           {"Total du 1485.00 EUR", 26, 141.8, 10.8},
           {"Paiement locataire 965.25 EUR", 30, 133.0, 10.8},
           {"Total perçu 965.25 EUR", 26, 125.8, 10.8},
           {"Reste à charge 519.75 EUR", 30, 118.6, 10.8},
           {"Encours global 519.75 EUR", 30, 111.4, 10.8},
       }) {
    want.push_back(line);
  }
  expect_lines(read_lines(pdf), want);
  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Title:           Reçu - Zoé Martin - octobre 2026\n"), std::string::npos) << info;

  // The register knows it as any other receipt, under the same file name.
  EXPECT_EQ(pdf.filename(), "quittance_Zoé_Martin_2026-10.pdf");
  EXPECT_EQ(count("quittance WHERE mois = '2026-10' AND etat_id = 2 AND pdf_path = '" + pdf.string() + "'"), 1);
}

TEST_F(QuittancePdfTest, OnlyAMonthWithNothingLeftGetsAQuittance) {
  add_bailleur();
  struct Case {
    double reste_a_charge;
    bool quittance;
  };
  // A remainder counts from the cent it rounds to; an overpaid month is paid in full.
  const std::vector<Case> cases = {{519.75, false}, {0.01, false}, {0.005, false},
                                   {0.004, true},   {0, true},     {-20, true}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].reste_a_charge);
    // Each case has a tenant of its own, so every receipt is the only one for its tenant and
    // month.
    const auto tenant = add_tenant("Locataire " + std::to_string(i));
    // Only the remainder differs between the cases. The sum received stays at the fixture's
    // 650.00, so the choice of wording can't come from any other figure.
    add_month(tenant, "2024-03", {.reste_a_charge = cases[i].reste_a_charge});
    const std::string text = all_text(read_lines(generate(tenant, "2024-03")));
    const std::string sentence = "certifie avoir reçu de Locataire " + std::to_string(i) + " la somme de 650.00 EUR ";
    if (cases[i].quittance) {
      EXPECT_NE(text.find("QUITTANCE DE LOYER\n"), std::string::npos) << text;
      EXPECT_NE(text.find(sentence + "au titre du loyer.\n"), std::string::npos) << text;
      // The search is case-sensitive: the capitals occur only in the title, while the sentence
      // "certifie avoir reçu" is part of both kinds of receipt.
      EXPECT_EQ(text.find("REÇU"), std::string::npos) << text;
    } else {
      EXPECT_NE(text.find("REÇU DE PAIEMENT\n"), std::string::npos) << text;
      EXPECT_NE(text.find(sentence + "à valoir sur le loyer de mars 2024.\n"), std::string::npos) << text;
      EXPECT_EQ(text.find("QUITTANCE"), std::string::npos) << text;
    }
  }
}

TEST_F(QuittancePdfTest, NamesWithLettersWinAnsiLacksPrintAsWritten) {
  add_bailleur();
  const std::string nom = "Łukasz Wiśniewski & Ștefania Popescu";
  const auto tenant = add_tenant(nom, "zoe@example.test", std::nullopt, "1ᵉʳ étage");
  add_month(tenant, "2024-03");
  const fs::path pdf = generate(tenant, "2024-03");

  // Those texts are drawn in the embedded DejaVu Sans, at the layout's places and sizes.
  const auto unicode_lines = read_lines(pdf, kDejaVu);
  expect_lines_among(unicode_lines, {{nom, 118, 275.0, 8.8}, {"Logement : 1ᵉʳ étage", 118, 260.6, 8.8}});
  // The sentence with the name is wider in that font: made smaller to stay on the page.
  const std::string sentence = "certifie avoir reçu de " + nom + " la somme de 650.00 EUR au titre du loyer.";
  auto found = std::find_if(unicode_lines.begin(), unicode_lines.end(),
                            [&](const TextLine& line) { return line.text == sentence; });
  ASSERT_NE(found, unicode_lines.end()) << all_text(unicode_lines);
  EXPECT_NEAR(found->x, 20, 0.05);
  EXPECT_NEAR(found->y, 194.6, 0.05);
  EXPECT_LT(found->size, 11);
  // The text may shrink to 8 pt and no further. LongTextsAreMadeSmallerOrWrappedAndNeverCut shows
  // what follows when even that is too wide: the text wraps.
  EXPECT_GE(found->size, 8);
  EXPECT_LE(right_edge(pdf), 200.01);
  // Every other text is drawn as before, in the standard fonts.
  auto others = header_lines(false);
  // This tenant has another name, so the usual one is dropped from the expected lines. The lodging
  // was left out above because its superscript letters put it in the other font.
  std::erase_if(others, [](const TextLine& line) { return line.text == "Zoé Martin"; });
  others.push_back({"Période concernée : mars 2024.", 20, 180.2, 11});
  expect_lines_among(read_lines(pdf), others);
  EXPECT_EQ(all_text(unicode_lines).find('?'), std::string::npos);

  const std::string fonts = run_tool("pdffonts", {pdf.string()});
  for (const char* name : {"DejaVuSans-Oblique", "DejaVuSans"}) {
    // An embedded subset has a prefix ending in "+" before its name. The comma after the name
    // keeps DejaVuSans from matching the row of DejaVuSans-Oblique, and the final "yes" is the
    // embedded column.
    EXPECT_TRUE(
        std::regex_search(fonts, std::regex(std::string("\\+") + name + ",.*CID TrueType\\s+Identity-H\\s+yes")))
        << name << "\n"
        << fonts;
  }
  for (const char* name : {"Helvetica ", "Helvetica-Bold ", "Helvetica-Oblique "}) {
    EXPECT_TRUE(std::regex_search(fonts, std::regex(std::string("\\n") + name + "\\s+Type 1\\s+WinAnsi\\s+no")))
        << name << "\n"
        << fonts;
  }
  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Title:           Quittance - " + nom + " - mars 2024\n"), std::string::npos) << info;
  // The font's map from codes to letters is well formed: nothing to complain about.
  EXPECT_EQ(tool_errors("pdftotext", {pdf.string(), "-"}), "");

  // The same receipt drawn twice is the same file, byte for byte.
  ReceiptContent content;
  // Drawn straight from the content, without the database. The name and lodging that need the
  // embedded font are used again, so its subset and letter map must come out identical too.
  content.landlord = {"Jean Dupré", "SCI Les Tilleuls", "", "", "", "", ""};
  content.tenant = {nom, "", "", "", "1ᵉʳ étage", "", Money::from_cents(65000), Money::from_cents(5000)};
  content.month.mois = "2024-03";
  const auto first = render_quittance_document(content, std::nullopt);
  const auto second = render_quittance_document(content, std::nullopt);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(*first, *second);
}

TEST_F(QuittancePdfTest, LongTextsAreMadeSmallerOrWrappedAndNeverCut) {
  const fs::path signature = dir / "signature.png";
  write(signature, signature_png());
  add_bailleur(signature.string());
  const std::string landlord = "Marie-Christine de La Rochefoucauld-Montbel";
  const std::string company = "SCI Les Jardins de la Côte d'Émeraude";
  sql("UPDATE bailleur SET nom = ?1, societe = ?2", landlord, company);
  const std::string email = "marie-christine.delarochefoucauld-montbel.locataire@jardins-cote-emeraude.example.test";
  const auto tenant = add_tenant("Zoé Martin", email);
  add_month(tenant, "2024-03");
  const fs::path pdf = generate(tenant, "2024-03");
  const auto lines = read_lines(pdf);
  EXPECT_LE(right_edge(pdf), 200.01);

  // The landlord's block keeps to its column, whole and at its size.
  expect_lines_among(lines, {{company, 20, 275.0, 8.8}, {landlord, 20, 270.2, 8.8}});
  // The e-mail address, a word longer than the room left, is broken at the
  // margin onto a second line in 8 pt, 4.8 mm lower.
  std::vector<TextLine> email_lines;
  for (const auto& line : lines) {
    // Picks the tenant's column below the lodging, which stands at 260.6. What is left is the
    // e-mail at 255.8 and its continuation at 251.0.
    if (std::abs(line.x - 118) < 0.05 && line.y < 258) email_lines.push_back(line);
  }
  ASSERT_EQ(email_lines.size(), 2u) << all_text(lines);
  // Joined without a blank, because the break falls inside the address. Any character lost or
  // added at the break would show here.
  EXPECT_EQ(email_lines[0].text + email_lines[1].text, "Email : " + email);
  for (std::size_t i = 0; i < email_lines.size(); ++i) {
    EXPECT_NEAR(email_lines[i].y, 255.8 - 4.8 * static_cast<double>(i), 0.05);
    EXPECT_NEAR(email_lines[i].size, 8, 0.05);
  }

  // Everything below moves down by that line: 4.8 mm.
  const double down = 4.8;
  // The page has a single rule, which moves with the text from 247.8 to 243.0 mm.
  EXPECT_EQ(pdf_rules(pdf), std::vector<double>{247.8 - down});
  expect_lines_among(
      lines, {
                 {"QUITTANCE DE LOYER", 52, 231.8 - down, 16},
                 {"Mois de mars 2024", 80, 223.8 - down, 11},
                 {"certifie avoir reçu de Zoé Martin la somme de 650.00 EUR au titre du loyer.", 20, 194.6 - down, 11},
                 {"Encours global 150.00 EUR", 30, 104.2 - down, 10.8},
                 {"Fait le " + today(), 120, 75.0 - down, 11},
             });
  // The first sentence is made smaller to fit the line.
  const std::string first = "Je soussigné, " + landlord + ", représentant de la société " + company + ",";
  auto found = std::find_if(lines.begin(), lines.end(), [&](const TextLine& line) { return line.text == first; });
  ASSERT_NE(found, lines.end()) << all_text(lines);
  EXPECT_NEAR(found->y, 201.8 - down, 0.05);
  EXPECT_LT(found->size, 11);
  EXPECT_GE(found->size, 8);

  // The signatory, too long even in 8 pt, wraps between words onto a second
  // line 6 mm lower; the signature image follows it down.
  std::vector<TextLine> footer;
  for (const auto& line : lines) {
    // The limit of 70 separates the signatory from the date above it in the same column: after the
    // shift the date stands at 70.2, and the signatory's two lines at 64.2 and 58.2.
    if (std::abs(line.x - 120) < 0.05 && line.y < 70) footer.push_back(line);
  }
  ASSERT_EQ(footer.size(), 2u) << all_text(lines);
  // Joined with a blank this time, since the break falls between words.
  EXPECT_EQ(footer[0].text + " " + footer[1].text, landlord + " - " + company);
  for (std::size_t i = 0; i < footer.size(); ++i) {
    EXPECT_NEAR(footer[i].y, 69.0 - down - 6.0 * static_cast<double>(i), 0.05);
    EXPECT_NEAR(footer[i].size, 8, 0.05);
  }
  const std::string streams =
      run_tool("/usr/bin/python3", {std::string(FW_TESTS_DIR) + "/report/pdf_streams.py", pdf.string()});
  std::smatch placed;
  // An image is placed by a matrix followed by the drawing operator. The first two numbers
  // captured are its width and height, the last two its lower left corner, all in points.
  ASSERT_TRUE(std::regex_search(streams, placed, std::regex(R"(([\d.]+) 0 0 ([\d.]+) ([\d.]+) ([\d.]+) cm\n/\w+ Do)")));
  EXPECT_NEAR(std::stod(placed[3]) / kPointsPerMm, 120, 0.01);
  // The image normally stands at 44 mm. The extra e-mail line takes 4.8 mm and the wrapped
  // signatory another 6, which leaves 33.2.
  EXPECT_NEAR(std::stod(placed[4]) / kPointsPerMm, 44 - down - 6.0, 0.01);
}

TEST_F(QuittancePdfTest, ExpenseLinesShiftTheTotalsDown) {
  add_bailleur();
  const auto tenant = add_tenant("Zoé Martin", "zoe@example.test", std::nullopt, "");
  // A payment date of blanks only is printed as "non renseignée", like a missing one. The negative
  // running balance gets no row, which the line count in expect_lines confirms.
  add_month(tenant, "2024-02",
            {.montant_locataire = 730,
             .montant_caf = 0,
             .paiement_date = "  ",
             .total_depenses = 30,
             .total_du = 730,
             .total_percu = 730,
             .reste_a_charge = 0,
             .encours_cumule = -20});
  // Added in the opposite order to the one printed: expenses come out sorted by label, Eau before
  // Ménage.
  add_expense(tenant, "2024-02", "Ménage", 17.5);
  add_expense(tenant, "2024-02", "Eau", 12.5);
  const auto pdf = generate(tenant, "2024-02");

  auto want = header_lines(false);
  // The heading of the expenses and their two lines take three rows of 7.2 mm, so the total due
  // moves from 141.8 down to 120.2.
  for (TextLine line : std::initializer_list<TextLine>{
           {"Mois de février 2024", 80, 223.8, 11},
           {"certifie avoir reçu de Zoé Martin la somme de 730.00 EUR au titre du loyer.", 20, 194.6, 11},
           {"Date de réception : non renseignée.", 20, 187.4, 11},
           {"Période concernée : février 2024.", 20, 180.2, 11},
           {"Dépenses complémentaires 30.00 EUR", 30, 141.8, 10.8},
           {"- Eau 12.50 EUR", 33, 134.6, 10.8},
           {"- Ménage 17.50 EUR", 33, 127.4, 10.8},
           {"Total du 730.00 EUR", 26, 120.2, 10.8},
           {"Paiement locataire 730.00 EUR", 30, 111.4, 10.8},
           {"Total perçu 730.00 EUR", 26, 104.2, 10.8},
           {"Reste à charge 0.00 EUR", 30, 97.0, 10.8},
       }) {
    want.push_back(line);
  }
  expect_lines(read_lines(pdf), want);
  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Title:           Quittance - Zoé Martin - février 2024\n"), std::string::npos) << info;
}

TEST_F(QuittancePdfTest, PaymentRowsAndValueFormats) {
  add_bailleur();
  struct Case {
    MonthFigures figures;
    std::vector<std::string> present;
    std::vector<std::string> absent;
  };
  // The two payments are listed apart only when they add up to the total received: 500 + 150 = 650
  // gives two rows, whereas against a total of 600 a single "Paiement reçu" row shows the 600. A
  // zero CAF payment gets no row, nor does a zero running balance.
  const std::vector<Case> cases = {
      {{.montant_locataire = 500, .montant_caf = 150, .total_percu = 650},
       {"Paiement locataire 500.00 EUR", "Versement CAF 150.00 EUR"},
       {"Paiement reçu"}},
      {{.montant_locataire = 500, .montant_caf = 0, .total_percu = 500},
       {"Paiement locataire 500.00 EUR"},
       {"Versement CAF", "Paiement reçu"}},
      {{.montant_locataire = 500, .montant_caf = 150, .total_percu = 600},
       {"Paiement reçu 600.00 EUR"},
       {"Paiement locataire", "Versement CAF"}},
      {{.paiement_date = "le 5 mars", .total_depenses = 0, .reste_a_charge = -12.5, .encours_cumule = 1234.567},
       {"Date de réception : le 5 mars.", "Reste à charge -12.50 EUR", "Encours global 1234.57 EUR",
        "Total du 650.00 EUR"},
       {"Dépenses complémentaires", "- Eau"}},
      {{.paiement_date = std::nullopt, .encours_cumule = 0},
       {"Date de réception : non renseignée."},
       {"Encours global"}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    const auto tenant = add_tenant("Locataire " + std::to_string(i));
    add_month(tenant, "2024-03", cases[i].figures);
    add_expense(tenant, "2024-03", "Eau", 12.5);  // printed only when total_depenses > 0
    std::string text;
    for (const auto& line : read_lines(generate(tenant, "2024-03"))) text += line.text + "\n";
    // The line break after each wanted text pins the end of the line, so an amount followed by
    // anything else fails. The absent texts are searched without it, so even the start of such a
    // row is caught.
    for (const auto& line : cases[i].present)
      EXPECT_NE(text.find(line + "\n"), std::string::npos) << line << "\n" << text;
    for (const auto& line : cases[i].absent) EXPECT_EQ(text.find(line), std::string::npos) << line;
  }
}

TEST_F(QuittancePdfTest, SignatureIsCroppedToItsInkAndPlacedAt300Dpi) {
  const fs::path signature = dir / "ma signature.png";
  write(signature, signature_png());
  // The stored path has blanks and quotation marks around it, as well as a blank inside. The outer
  // ones have to be stripped and the inner one kept for the file to be found.
  add_bailleur("  \"" + signature.string() + "\" ");
  const auto tenant = add_tenant("Zoé Martin");
  add_month(tenant, "2024-03");
  const auto pdf = generate(tenant, "2024-03");

  const std::string images = run_tool("pdfimages", {"-list", pdf.string()});
  // The image is listed at 500 × 100 pixels, the size of the ink without its 50-pixel margin, as a
  // JPEG of three 8-bit channels at 300 dpi both ways.
  EXPECT_TRUE(
      std::regex_search(images, std::regex(R"(\n\s+1\s+0 image\s+500\s+100\s+rgb\s+3\s+8\s+jpeg\s.*\s300\s+300\s)")))
      << images;

  // Rendered at 100 dpi, the ink covers 500 × 100 pixels at 300 dpi from (120, 44) mm.
  run_tool("pdftoppm", {"-png", "-r", "100", "-singlefile", pdf.string(), (dir / "page").string()});
  const std::string page = read_file(dir / "page.png");
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(page.data()), static_cast<int>(page.size()), &width,
                            &height, &channels, 3),
      &stbi_image_free);
  ASSERT_TRUE(pixels);
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const stbi_uc* p = pixels.get() + (static_cast<std::size_t>(y) * width + x) * 3;
      if (p[2] > 80 && p[0] < 60 && p[1] < 60) {
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
  }
  const double px_per_mm = 100 / 25.4;
  // At 100 dpi, 120 mm is pixel 472.4 and the 500-pixel width shrinks to 166.7, so the right edge
  // is expected near 639.1. Vertically the ink runs from about 962.7 to 996.1. The tolerance
  // covers rounding to whole pixels.
  EXPECT_NEAR(left, 120 * px_per_mm, 1.5);
  EXPECT_NEAR(right + 1, 120 * px_per_mm + 500 / 3.0, 1.5);
  EXPECT_NEAR(bottom + 1, (297 - 44) * px_per_mm, 1.5);
  EXPECT_NEAR(top, (297 - 44) * px_per_mm - 100 / 3.0, 1.5);
}

TEST_F(QuittancePdfTest, UnusableSignaturesLeaveTheReceiptWithoutImage) {
  const fs::path folder = dir.path();
  // An alpha of 10 everywhere is too faint to count as ink, so nothing is left after cropping.
  write(folder / "transparent.png", png(40, 40, [](int, int) -> std::array<unsigned char, 4> {
          return {0, 0, 0, 10};
        }));
  // Only row 7 is opaque. Ink a single pixel high is refused, although its crop would not be
  // empty.
  write(folder / "one_row.png", png(40, 40, [](int, int y) -> std::array<unsigned char, 4> {
          return {0, 0, 0, static_cast<unsigned char>(y == 7 ? 255 : 0)};
        }));
  write(folder / "text.png", "not an image at all");
  std::string huge = signature_png();
  // The zeros come after the end of the picture, where a PNG decoder doesn't look. The file is
  // therefore refused for its size alone, and the limit itself is already too much: one byte less
  // is accepted below.
  huge.resize(kMaxSignatureBytes, '\0');  // still decodable, but 10 MiB
  write(folder / "huge.png", huge);
  fs::create_directories(folder / "folder.png");

  for (const char* name : {"transparent.png", "one_row.png", "text.png", "huge.png", "folder.png", "missing.png"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(load_signature_jpeg((folder / name).string()));
  }
  // A path that is empty once blanks and quotation marks are stripped counts as no signature.
  EXPECT_FALSE(load_signature_jpeg("   "));
  EXPECT_FALSE(load_signature_jpeg("\"\""));

  // Just under the size limit the same picture is used.
  huge.resize(kMaxSignatureBytes - 1);
  write(folder / "huge.png", huge);
  EXPECT_TRUE(load_signature_jpeg((folder / "huge.png").string()));

  add_bailleur((folder / "transparent.png").string());
  const auto tenant = add_tenant("Zoé Martin");
  add_month(tenant, "2024-03");
  const auto pdf = generate(tenant, "2024-03");
  // The receipt is still made and only the image is missing: nothing remains once the two heading
  // lines are dropped.
  EXPECT_EQ(drop_lines(run_tool("pdfimages", {"-list", pdf.string()}), 2), "");
}

TEST_F(QuittancePdfTest, SignatureIsFlattenedOntoWhite) {
  // Half-transparent black ink over a fully transparent margin.
  write(dir / "grey.png", png(30, 20, [](int x, int y) -> std::array<unsigned char, 4> {
          if (x >= 5 && x < 25 && y >= 5 && y < 15) return {0, 0, 0, 128};
          return {0, 0, 0, 0};
        }));
  const auto signature = load_signature_jpeg((dir / "grey.png").string());
  ASSERT_TRUE(signature);
  // Columns 5 to 24 and rows 5 to 14 hold ink, so the crop is 20 × 10 pixels. Half-transparent
  // pixels count as ink, unlike the nearly clear ones refused in the test above.
  EXPECT_EQ(signature->width, 20);
  EXPECT_EQ(signature->height, 10);
  int width = 0, height = 0, channels = 0;
  std::unique_ptr<stbi_uc, decltype(&stbi_image_free)> pixels(
      stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(signature->jpeg.data()),
                            static_cast<int>(signature->jpeg.size()), &width, &height, &channels, 3),
      &stbi_image_free);
  ASSERT_TRUE(pixels);
  // stb reports the channels stored in the file, not the three asked for, so this shows that the
  // JPEG itself is in colour.
  EXPECT_EQ(channels, 3);
  // Row 5, column 10, the middle of the crop and far from any edge. The tolerance of 4 allows for
  // JPEG loss.
  const stbi_uc* centre = pixels.get() + (5 * width + 10) * 3;
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(centre[c], 127, 4);  // 255 × (1 − 128/255)
}

// The receipt of the fixture's landlord and tenant for March 2024, drawn
// straight from its records.
ReceiptContent march_receipt() {
  ReceiptContent content;
  content.landlord = {"Jean Dupré", "SCI Les Tilleuls", "3 rue des Écoles", "75005", "Paris", "123 456 789 00012", ""};
  content.tenant = {"Zoé Martin",
                    "12 avenue Foch",
                    "69006",
                    "Lyon",
                    "Appartement 3B",
                    "zoe@example.test",
                    Money::from_cents(65000),
                    Money::from_cents(5000)};
  // The values go by position: the month, the payment date, then 500 from the tenant, 150 from the
  // CAF, no expenses, 650 due, 650 received, nothing left and a running balance of 150. Adding a
  // field in the middle of the record would shift the rest.
  content.month = {"2024-03",
                   "2024-03-05",
                   Money::from_cents(50000),
                   Money::from_cents(15000),
                   Money{},
                   Money::from_cents(65000),
                   Money::from_cents(65000),
                   Money{},
                   Money::from_cents(15000)};
  return content;
}

TEST_F(QuittancePdfTest, ReceiptsThatFitTheirPageAreDrawnByteForByteAsBefore) {
  write(dir / "signature.png", signature_png());
  const auto signature = load_signature_jpeg((dir / "signature.png").string());
  ASSERT_TRUE(signature);

  const ReceiptContent plain = march_receipt();

  // A payment receipt with two expense lines, no lodging and no date.
  ReceiptContent remainder = march_receipt();
  remainder.tenant.logement.clear();
  remainder.month = {"2024-02",
                     "  ",
                     Money::from_cents(50000),
                     Money{},
                     Money::from_cents(3000),
                     Money::from_cents(73000),
                     Money::from_cents(50000),
                     Money::from_cents(23000),
                     Money::from_cents(23000)};
  // 12.50 and 17.50 make the 30.00 given as total expenses above. The totals are taken as given
  // here, so the records have to be kept consistent by hand.
  remainder.expenses = {{"Eau", Money::from_cents(1250)}, {"Ménage", Money::from_cents(1750)}};

  // Long names, a wrapped e-mail address and a wrapped signatory: the page is
  // pushed down but stays whole.
  ReceiptContent long_texts = march_receipt();
  long_texts.landlord.nom = "Marie-Christine de La Rochefoucauld-Montbel";
  long_texts.landlord.societe = "SCI Les Jardins de la Côte d'Émeraude";
  long_texts.tenant.email = "marie-christine.delarochefoucauld-montbel.locataire@jardins-cote-emeraude.example.test";

  // Ten expense lines: the detail runs down beside the footer without touching it.
  ReceiptContent ten_expenses = march_receipt();
  // Ten times 12.34 is 123.40, added to rent and charges of 700.00 for a total due of 823.40.
  ten_expenses.month.total_depenses = Money::from_cents(std::int64_t{10} * 1234);
  ten_expenses.month.total_du = Money::from_cents(70000 + 10 * 1234);
  for (int i = 0; i < 10; ++i) ten_expenses.expenses.push_back({fmt::format("Poste {}", i), Money::from_cents(1234)});

  struct Case {
    const char* name;
    // A reference, so the cases must name receipts that outlive the loop, as the four locals above
    // do. A temporary would be gone before it is drawn.
    const ReceiptContent& content;
    bool signed_;
    std::string_view sha256;
  };
  // The date is printed on the receipt, so it is fixed; with the current date the digests would
  // change every day.
  const std::chrono::year_month_day made_on{std::chrono::year{2024}, std::chrono::April, std::chrono::day{2}};
  for (const auto& c : std::initializer_list<Case>{
           {"plain", plain, true, "ef5a1305f1e57d18b58b38806e36890966815e2548752a796ab424f73bcac140"},
           {"remainder", remainder, false, "b79641c06986c7eaa712bcee7750e45165e4c0355f0924b551c0ac09ba59adf2"},
           {"long texts", long_texts, true, "6748c7d19ac7c2710f960a19e18f5ac588433aa3c52ddbd9feca3e8a095b4c1a"},
           {"ten expenses", ten_expenses, true, "0341b6a78c2f41f7500a51bb7ffa02dbf797acd6008cd6067eeecce800e7c78d"},
       }) {
    SCOPED_TRACE(c.name);
    const auto bytes = render_quittance_document(c.content, c.signed_ ? signature : std::nullopt, made_on);
    ASSERT_TRUE(bytes) << bytes.error();
    const fs::path pdf = dir / (std::string(c.name) + ".pdf");
    write(pdf, *bytes);
    // sha256sum prints 64 hexadecimal digits and then the file name. Any change to the bytes
    // alters the digest, be it in layout, fonts, compression or the signature's JPEG, so a
    // mismatch doesn't say by itself that the page looks different.
    EXPECT_EQ(run_tool("sha256sum", {pdf.string()}).substr(0, 64), c.sha256);
    EXPECT_NE(run_tool("pdftotext", {pdf.string(), "-"}).find("Fait le 02/04/2024"), std::string::npos);
  }
}

// Names and addresses as long as real ones get: 135, 226 and 221 characters.
const std::string kLongCompany =
    "SCI Les Résidences du Domaine de la Garenne et du Clos Saint-Martin, Société Civile Immobilière de Gestion "
    "Patrimoniale Famille Delorme";
const std::string kLongLandlordAddress =
    "Résidence Les Terrasses du Parc, Bâtiment C, Escalier 4, 3e étage, porte gauche, 127 bis avenue du Maréchal de "
    "Lattre de Tassigny, Lieu-dit Le Haut-Champ, Zone d'activité des Grands Prés, BP 42, CS 30015 Cedex, Lotissement "
    "117";
const std::string kLongTenantAddress =
    "Appartement 12, Résidence Le Clos des Vignes, Bâtiment B2, Escalier A, 4e étage droite, 18 ter boulevard du "
    "Général Marie-Pierre Koenig, Quartier de la Croix-Rousse, Lotissement Les Hauts de Saint-Clair, Chemin des Vignes";
// In the order the register reads them (by label, byte for byte).
const std::array<std::string_view, 6> kSixExpenses = {"Eau froide",       "Entretien ascenseur",
                                                      "Ménage",           "Ordures ménagères",
                                                      "Taxe de balayage", "Électricité des parties communes"};

TEST_F(QuittancePdfTest, LongHeaderWithSixExpensesCarriesTheDetailToASecondPage) {
  // Characters, not bytes.
  auto length = [](const std::string& text) {
    // Counts the bytes that don't continue a UTF-8 character, those not of the form 10xxxxxx. "é"
    // takes two bytes and counts once.
    return std::count_if(text.begin(), text.end(),
                         [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
  };
  ASSERT_EQ(length(kLongCompany), 135);
  ASSERT_EQ(length(kLongLandlordAddress), 226);
  ASSERT_EQ(length(kLongTenantAddress), 221);
  write(dir / "signature.png", signature_png());
  add_bailleur((dir / "signature.png").string(), std::nullopt, kLongCompany);
  sql("UPDATE bailleur SET adresse = ?1", kLongLandlordAddress);
  const auto tenant = add_tenant("Zoé Martin");
  sql("UPDATE locataire SET adresse = ?1 WHERE id = ?2", kLongTenantAddress, tenant);
  // Six expenses of 15 make 90, and 650 + 90 gives the 740 due. The tenant's 590 and the fixture's
  // 150 from the CAF make 740 received, so both payments are listed apart.
  add_month(tenant, "2024-03", {.montant_locataire = 590, .total_depenses = 90, .total_du = 740, .total_percu = 740});
  for (const auto label : kSixExpenses) add_expense(tenant, "2024-03", std::string(label), 15);
  const fs::path pdf = generate(tenant, "2024-03");

  const std::string info = run_tool("pdfinfo", {pdf.string()});
  EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
  EXPECT_NE(info.find("Title:           Quittance - Zoé Martin - mars 2024\n"), std::string::npos) << info;
  EXPECT_EQ(tool_errors("pdftotext", {pdf.string(), "-"}), "");
  expect_whole_pages(pdf, true, dir.path());
  // The first page ends with the receipt's sentences; the second holds the
  // whole detail, then the footer and the signature.
  const std::string text = document_text(pdf);
  // document_text ends each page with this mark, so the first one found is the end of page one.
  const auto second_page = text.find("\f\n");
  ASSERT_NE(second_page, std::string::npos);
  expect_in_order(text.substr(0, second_page),
                  {"SCI Les Résidences", "Jean Dupré", "Lotissement 117", "QUITTANCE DE LOYER", "Mois de mars 2024",
                   "certifie avoir reçu de Zoé Martin la somme de 740.00 EUR", "Période concernée : mars 2024."});
  // The first occurrence in the whole document must also be the first from page two on, so none
  // stands on page one. Two failed searches would be equal as well; the ordered check below is
  // what proves the texts are there.
  for (const char* later : {"DETAIL", "EUR\n", "Fait le"}) EXPECT_EQ(text.find(later), text.find(later, second_page));
  std::vector<std::string> detail = {"DETAIL FINANCIER", "Loyer hors charges 650.00 EUR", "Charges 50.00 EUR",
                                     "Dépenses complémentaires 90.00 EUR"};
  for (const auto label : kSixExpenses) detail.push_back(fmt::format("- {} 15.00 EUR", label));
  for (const char* line : {"Total du 740.00 EUR", "Paiement locataire 590.00 EUR", "Versement CAF 150.00 EUR",
                           "Total perçu 740.00 EUR", "Reste à charge 0.00 EUR", "Encours global 150.00 EUR"}) {
    detail.emplace_back(line);
  }
  detail.push_back("Fait le " + today());
  // Only the start of the signatory is looked for, because the long company name doesn't stay on
  // one line.
  detail.emplace_back("Jean Dupré - SCI Les Résidences");
  expect_in_order(text.substr(second_page), detail);
  EXPECT_EQ(signature_page(pdf), 2);
}

TEST_F(QuittancePdfTest, ReceiptsThatOverflowTheirPageAreLaidOutAgainWhole) {
  write(dir / "signature.png", signature_png());
  write(dir / "wide.png", ink_png(2400, 800));  // 203 × 68 mm at 300 dpi
  write(dir / "tall.png", ink_png(300, 900));   // 25 × 76 mm: over the footer's lines

  ReceiptContent long_company = march_receipt();
  long_company.landlord.societe = kLongCompany;

  ReceiptContent many_expenses = march_receipt();
  many_expenses.landlord.societe = kLongCompany;
  // Forty times 2.50 is 100.00, which with 700.00 of rent and charges gives the 800.00 looked for
  // below.
  many_expenses.month.total_depenses = Money::from_cents(std::int64_t{40} * 250);
  many_expenses.month.total_du = Money::from_cents(70000 + 40 * 250);
  for (int i = 1; i <= 40; ++i) many_expenses.expenses.push_back({fmt::format("Poste {}", i), Money::from_cents(250)});

  // Ten long expense labels: as fixed, they would run across the footer's lines.
  ReceiptContent long_labels = march_receipt();
  // Ten times 42.10 is 421.00, for a total due of 1121.00.
  long_labels.month.total_depenses = Money::from_cents(std::int64_t{10} * 4210);
  long_labels.month.total_du = Money::from_cents(70000 + 10 * 4210);
  for (int i = 1; i <= 10; ++i) {
    long_labels.expenses.push_back(
        {fmt::format("Régularisation des charges de copropriété, exercice 2023, appel {}", i),
         Money::from_cents(4210)});
  }

  struct Case {
    const char* name;
    // Held by value, because some cases are built from a temporary march_receipt() that a
    // reference would not keep alive until the loop below.
    ReceiptContent content;
    const char* signature;
    int pages;
    std::vector<std::string> in_order;
  };
  const std::chrono::year_month_day made_on{std::chrono::year{2024}, std::chrono::April, std::chrono::day{2}};
  const std::vector<Case> cases = {
      // Tightened, it keeps to one page.
      {"long company",
       long_company,
       "signature.png",
       1,
       {"DETAIL FINANCIER", "Encours global 150.00 EUR", "Fait le 02/04/2024", "Jean Dupré - SCI"}},
      // The detail runs on over a third page, the footer after its last row.
      {"many expenses",
       many_expenses,
       "signature.png",
       3,
       {"Période concernée : mars 2024.", "\f", "DETAIL FINANCIER", "- Poste 1 2.50 EUR", "\f", "- Poste 40 2.50 EUR",
        "Total du 800.00 EUR", "Encours global 150.00 EUR", "Fait le 02/04/2024"}},
      {"long labels",
       long_labels,
       "signature.png",
       1,
       {"appel 10 42.10 EUR", "Total du 1121.00 EUR", "Encours global 150.00 EUR", "Fait le 02/04/2024"}},
      // Made smaller to fit between the margins and below the signatory.
      {"wide signature", march_receipt(), "wide.png", 1, {"Encours global 150.00 EUR", "Fait le 02/04/2024"}},
      {"tall signature", march_receipt(), "tall.png", 1, {"Encours global 150.00 EUR", "Fait le 02/04/2024"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto signature = load_signature_jpeg((dir / c.signature).string());
    ASSERT_TRUE(signature);
    const auto bytes = render_quittance_document(c.content, signature, made_on);
    ASSERT_TRUE(bytes) << bytes.error();
    const fs::path pdf = dir / (std::string(c.name) + ".pdf");
    write(pdf, *bytes);
    // The line break after the number makes the match exact: 1 doesn't match 10 or more pages.
    EXPECT_NE(run_tool("pdfinfo", {pdf.string()}).find(fmt::format("Pages:           {}\n", c.pages)),
              std::string::npos);
    expect_whole_pages(pdf, true, dir.path());
    // A "\f" among the wanted texts stands for a page break, so the texts after it must come on a
    // later page than those before it.
    expect_in_order(document_text(pdf), c.in_order);
    // The signature goes with the footer, which follows the last row of the detail, so its page is
    // always the last one.
    EXPECT_EQ(signature_page(pdf), c.pages);
  }
}

TEST(ReceiptFormats, MonthLabelsAndAmounts) {
  // Only a year and a valid month are put into words. A month 13, a full date, an empty text or a
  // plain word comes back unchanged instead of failing.
  for (const auto& [mois, label] :
       std::initializer_list<std::pair<std::string, std::string>>{{"2024-03", "mars 2024"},
                                                                  {"2024-08", "août 2024"},
                                                                  {"2025-12", "décembre 2025"},
                                                                  {"2024-13", "2024-13"},
                                                                  {"2024-03-05", "2024-03-05"},
                                                                  {"", ""},
                                                                  {"mars", "mars"}}) {
    SCOPED_TRACE(mois);
    EXPECT_EQ(receipt_month_label(mois), label);
  }
  // Amounts are rounded like round_cents: 1.005 gives 1.01, and -0.001 prints as 0.00 without a
  // minus sign. There is no thousands separator.
  for (const auto& [value, text] :
       std::initializer_list<std::pair<double, std::string>>{{1250, "1250.00 EUR"},
                                                             {-12.5, "-12.50 EUR"},
                                                             {1234.567, "1234.57 EUR"},
                                                             {1.005, "1.01 EUR"},
                                                             {-0.001, "0.00 EUR"},
                                                             {1234567.891, "1234567.89 EUR"}}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(receipt_amount(value), text);
  }
}

}  // namespace
}  // namespace fw::test
