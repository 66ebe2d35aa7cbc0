#include "pdf/winansi.hpp"

#include <array>
#include <cstdint>
#include <optional>

#include "util/text.hpp"

namespace fw {

namespace {

// The code points of CP1252 bytes 0x80..0x9F (0 where the byte is unused).
constexpr std::array<char32_t, 32> kHighControls = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

std::optional<char> to_cp1252(char32_t cp) {
  if (cp == U'\t') return ' ';
  if (cp < 0x20 || cp == 0x7F) return std::nullopt;
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<char>(cp);
  if (cp == 0x202F || cp == 0x2009 || cp == 0x2007) return static_cast<char>(0xA0);
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
  }
  return '?';
}

}  // namespace

std::string utf8_to_winansi(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = decode_utf8(utf8, i);
    if (!c.valid) {
      out += '?';  // one per invalid byte
      ++i;
      continue;
    }
    if (auto byte = to_cp1252(c.code)) out += *byte;
    i += c.length;
  }
  return out;
}

}  // namespace fw
