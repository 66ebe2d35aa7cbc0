#pragma once
// French texts of the PDF writer, which a failed receipt or report passes on.

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kPdfNotCreatedText = "libharu: impossible de créer le document";
inline std::string pdf_library_error_text(unsigned code, unsigned detail) {
  return fmt::format("libharu: erreur 0x{:04X} (détail {})", code, detail);
}
inline std::string unicode_font_missing_text(std::string_view path) {
  return fmt::format("Police Unicode introuvable : {}", path);
}

}  // namespace fw
