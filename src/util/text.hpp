#pragma once
// Text helpers over UTF-8.

#include <cstddef>
#include <string>
#include <string_view>

namespace fw {

// One character read from UTF-8 text.
struct Utf8Char {
  char32_t code = 0xFFFD;  // U+FFFD when the bytes are not a character
  std::size_t length = 1;  // bytes read: for an invalid sequence, its longest well-formed start
  bool valid = false;
};

// Reads the character that starts at byte `at` (below text.size()). Strict:
// overlong forms, surrogates and values past U+10FFFF are invalid.
Utf8Char decode_utf8(std::string_view text, std::size_t at);

// Whether the text is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// The text with each invalid sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// Removes leading and trailing white space, Unicode spaces included.
std::string_view trim(std::string_view text);

inline std::string trimmed(std::string_view text) { return std::string(trim(text)); }

// Whether the text is empty after trimming.
inline bool is_blank(std::string_view text) { return trim(text).empty(); }

// Whether the text shows anything: a character that is neither white space
// nor one that is never drawn (a zero-width space, a soft hyphen, a joiner,
// a byte order mark, a variation selector...).
bool has_visible_text(std::string_view text);

}  // namespace fw
