#include "util/folding.hpp"

#include <unicode/ustring.h>
#include <unicode/utypes.h>

#include <algorithm>
#include <climits>
#include <vector>

namespace fw {

namespace {

UChar plain_letter(UChar c) {
  switch (c) {
    case u'é':
    case u'è':
    case u'ê':
    case u'ë':
      return u'e';
    case u'à':
    case u'â':
    case u'ä':
      return u'a';
    case u'î':
    case u'ï':
      return u'i';
    case u'ô':
    case u'ö':
      return u'o';
    case u'ù':
    case u'û':
    case u'ü':
      return u'u';
    case u'ç':
      return u'c';
    default:
      return c;
  }
}

}  // namespace

std::string fold_accents(std::string_view text) {
  // Plain ASCII, as most bank labels are, only lower-cases its 26 letters.
  if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  // ICU counts lengths in int32_t; no label comes near that.
  if (text.empty() || text.size() > INT32_MAX / 4) return std::string(text);
  UErrorCode status = U_ZERO_ERROR;
  std::vector<UChar> utf16(text.size() + 1);
  int32_t utf16_length = 0;
  u_strFromUTF8WithSub(utf16.data(), static_cast<int32_t>(utf16.size()), &utf16_length, text.data(),
                       static_cast<int32_t>(text.size()), 0xFFFD, nullptr, &status);
  if (U_FAILURE(status)) return std::string(text);

  // Full lower-casing can lengthen the text ("İ" gives two code units): ask for the size first.
  status = U_ZERO_ERROR;
  const int32_t lower_length = u_strToLower(nullptr, 0, utf16.data(), utf16_length, "", &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
  std::vector<UChar> lower(static_cast<std::size_t>(lower_length) + 1);
  status = U_ZERO_ERROR;
  u_strToLower(lower.data(), static_cast<int32_t>(lower.size()), utf16.data(), utf16_length, "", &status);
  if (U_FAILURE(status)) return std::string(text);
  for (auto& unit : lower) unit = plain_letter(unit);

  status = U_ZERO_ERROR;
  int32_t utf8_length = 0;
  u_strToUTF8(nullptr, 0, &utf8_length, lower.data(), lower_length, &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) return std::string(text);
  std::string out(static_cast<std::size_t>(utf8_length), '\0');
  status = U_ZERO_ERROR;
  // Without room for a terminator ICU warns (U_STRING_NOT_TERMINATED_WARNING), which is no failure.
  u_strToUTF8(out.data(), utf8_length, &utf8_length, lower.data(), lower_length, &status);
  if (U_FAILURE(status)) return std::string(text);
  return out;
}

}  // namespace fw
