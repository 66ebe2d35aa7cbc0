#pragma once
// Text for the standard PDF fonts, which libharu draws in the WinAnsi (CP1252)
// encoding, and for the Unicode font that draws what WinAnsi lacks.

#include <string>
#include <string_view>

namespace fw {

// Converts UTF-8 to CP1252. Narrow and thin spaces become a no-break space,
// tabs a space; other control characters are dropped; any other character
// the encoding lacks, and every invalid byte, becomes "?".
std::string utf8_to_winansi(std::string_view utf8);

// Whether utf8_to_winansi keeps every letter of the text: no character turns
// into "?" (an invalid byte does, whatever the font).
bool winansi_holds(std::string_view utf8);

// The text as the Unicode font takes it: tabs become a space, other control
// characters are dropped, every invalid byte becomes "?" and a character
// beyond U+FFFF, which the font's two-byte codes cannot reach, U+FFFD.
std::string utf8_for_unicode_font(std::string_view utf8);

}  // namespace fw
