/*
 * Turns UTF-8 text into what the PDF fonts take, and tells whether the one-byte encoding is enough
 * for a text. The three public functions step through the input alike: one byte after an invalid
 * byte, else the character's whole length. winansi_holds repeats the branches of utf8_to_winansi
 * without writing, so a change to one must be made in the other.
 */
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

// Tabs are left out because the converters turn them into a space.
bool is_dropped_control(char32_t cp) { return cp != U'\t' && (cp < 0x20 || cp == 0x7F); }

// The CP1252 byte of a character that is neither a tab nor a control character.
std::optional<char> cp1252_byte(char32_t cp) {
  if (cp < 0x80) return static_cast<char>(cp);
  if (cp >= 0xA0 && cp <= 0xFF) return static_cast<char>(cp);
  if (cp == 0x202F || cp == 0x2009 || cp == 0x2007) return static_cast<char>(0xA0);
  // The index gives the byte: U+20AC at index 0 is 0x80, U+2019 at index 18 is 0x92.
  for (std::size_t i = 0; i < kHighControls.size(); ++i) {
    if (kHighControls[i] == cp && cp != 0) return static_cast<char>(0x80 + i);
  }
  return std::nullopt;
}

}  // namespace

std::string utf8_to_winansi(std::string_view utf8) {
  std::string out;
  // Enough for any input, since a character gives at most one byte.
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = decode_utf8(utf8, i);
    if (!c.valid) {
      out += '?';  // one per invalid byte
      ++i;
      continue;
    }
    i += c.length;
    if (c.code == U'\t') {
      out += ' ';
    } else if (!is_dropped_control(c.code)) {
      out += cp1252_byte(c.code).value_or('?');
    }
  }
  return out;
}

bool winansi_holds(std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = decode_utf8(utf8, i);
    if (!c.valid) {
      ++i;
      continue;
    }
    i += c.length;
    if (c.code != U'\t' && !is_dropped_control(c.code) && !cp1252_byte(c.code)) return false;
  }
  return true;
}

std::string utf8_for_unicode_font(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const Utf8Char c = decode_utf8(utf8, i);
    if (!c.valid) {
      out += '?';
      ++i;
      continue;
    }
    if (c.code == U'\t') {
      out += ' ';
    } else if (c.code > 0xFFFF) {
      // The three UTF-8 bytes of U+FFFD replace a character of four, so the output still fits the
      // reserved size.
      out += "\xEF\xBF\xBD";
    } else if (!is_dropped_control(c.code)) {
      out.append(utf8.substr(i, c.length));
    }
    i += c.length;
  }
  return out;
}

}  // namespace fw
