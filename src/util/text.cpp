/*
 * Decodes UTF-8 strictly, one character at a time, and builds validation, repair, trimming and the
 * visibility test on that one decoder. Forward loops advance by the length it reports, which is at
 * least 1 even for bad bytes, so they end on malformed input too. Trimming the end walks backwards
 * instead and has the decoder confirm each step.
 */
#include "util/text.hpp"

namespace fw {

namespace {

bool is_unicode_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      // U+200B lies just outside this range: trim keeps a zero-width space, while has_visible_text
      // skips it through is_never_drawn.
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Unicode's default-ignorable code points: characters that are never drawn.
bool is_never_drawn(char32_t c) {
  return c == 0xAD || c == 0x34F || c == 0x61C || (c >= 0x115F && c <= 0x1160) || (c >= 0x17B4 && c <= 0x17B5) ||
         (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
         (c >= 0x2060 && c <= 0x206F) || c == 0x3164 || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0 ||
         (c >= 0xFFF0 && c <= 0xFFF8) || (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
         (c >= 0xE0000 && c <= 0xE0FFF);
}

// Byte length of the character that ends just before `end`.
std::size_t last_length(std::string_view s, std::size_t end) {
  // `end` must be above 0. At most three continuation bytes are stepped over, so on malformed text
  // the length is only a candidate for the caller to check.
  std::size_t start = end - 1;
  while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return end - start;
}

}  // namespace

Utf8Char decode_utf8(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return {lead, 1, true};
  std::size_t extra = 0;
  char32_t code = 0;
  // The range of the first continuation byte rules out overlong forms,
  // surrogates and values past U+10FFFF.
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    extra = 1, code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    extra = 2, code = lead & 0x0F;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    extra = 3, code = lead & 0x07;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {};
  }
  std::size_t k = 1;
  for (; k <= extra && at + k < text.size(); ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) break;
    // Each byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    code = (code << 6) | (next & 0x3F);
  }
  // The byte that broke the sequence is not counted, so the caller resumes on it: E2 82 41 gives
  // length 2, then 'A' is read normally.
  if (k <= extra) return {0xFFFD, k, false};
  return {code, extra + 1, true};
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decode_utf8(text, i);
    if (!c.valid) return false;
    i += c.length;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t i = 0; i < bytes.size();) {
    const Utf8Char c = decode_utf8(bytes, i);
    if (c.valid)
      out.append(bytes.substr(i, c.length));
    else
      out += "\xEF\xBF\xBD";
    i += c.length;
  }
  return out;
}

std::string_view trim(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const Utf8Char c = decode_utf8(text, begin);
    if (!c.valid || !is_unicode_space(c.code)) break;
    begin += c.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    const std::size_t length = last_length(text, end);
    const Utf8Char c = decode_utf8(text, end - length);
    // The lengths differ when stray continuation bytes follow a character: for 20 80 the candidate
    // is 2 bytes but the decoder reads a 1-byte space. Without this test the stray byte would be
    // trimmed along with the space.
    if (!c.valid || c.length != length || !is_unicode_space(c.code)) break;
    end -= length;
  }
  return text.substr(begin, end - begin);
}

bool has_visible_text(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const Utf8Char c = decode_utf8(text, at);
    // A byte that is not UTF-8 shows as a replacement mark.
    if (!c.valid || (!is_unicode_space(c.code) && !is_never_drawn(c.code))) return true;
    at += c.length;
  }
  return false;
}

}  // namespace fw
