#pragma once
// Folding of labels, keywords and names before they are compared.

#include <string>
#include <string_view>

namespace fw {

// The text lower-cased by the full Unicode mapping (a final capital sigma
// becomes "ς"), then with the French accented vowels and "ç" replaced by their
// plain letter. Other characters ("œ", "ñ", "á"...) are kept. Bytes that are
// not UTF-8 come back as U+FFFD.
std::string fold_accents(std::string_view text);

}  // namespace fw
