#pragma once
// Text for the standard PDF fonts, which libharu draws in the WinAnsi (CP1252)
// encoding.

#include <string>
#include <string_view>

namespace fw {

// Converts UTF-8 to CP1252. Narrow and thin spaces become a no-break space,
// tabs a space; other control characters are dropped; any other character
// the encoding lacks, and every invalid byte, becomes "?".
std::string utf8_to_winansi(std::string_view utf8);

}  // namespace fw
