#pragma once
// Text helpers over UTF-8.

#include <string>
#include <string_view>

namespace fw {

// Removes leading and trailing white space, Unicode spaces included.
std::string_view trim(std::string_view text);

inline std::string trimmed(std::string_view text) { return std::string(trim(text)); }

// Whether the text is empty after trimming.
inline bool is_blank(std::string_view text) { return trim(text).empty(); }

}  // namespace fw
