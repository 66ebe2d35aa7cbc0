#pragma once
// Secrets: random texts for tokens, keys and names that must not be guessed,
// and a comparison that does not stop at the first difference.

#include <cstddef>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

// `length` characters drawn uniformly from `alphabet` (2 to 256 characters)
// with the system's secure random source.
Result<std::string> random_text(std::string_view alphabet, std::size_t length);

// `length` lower-case hexadecimal digits.
inline Result<std::string> random_hex(std::size_t length) { return random_text("0123456789abcdef", length); }

// Whether the two texts are equal, in a time that depends on their length only.
bool same_secret(std::string_view a, std::string_view b);

}  // namespace fw
