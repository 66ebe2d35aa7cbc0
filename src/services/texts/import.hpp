#pragma once
// French texts of the YAML import of a tenant's months (commands/import).

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// The parser's own detail, in English as the YAML library words it, follows.
inline std::string invalid_yaml_text(std::string_view detail) { return "YAML invalide : " + std::string(detail); }

inline std::string import_done_text(std::string_view nom, std::uint64_t months) {
  return "Import réussi : " + std::string(nom) + " (" + std::to_string(months) + " mois importés)";
}

}  // namespace fw
