#pragma once
// French texts that several handlers answer with.

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

// An update form without the id of the row to change.
inline constexpr std::string_view kMissingUpdateIdText = "ID manquant pour la mise à jour";

// A trash entry whose row is no longer there: "Element introuvable : lot 12.".
inline std::string element_not_found_text(std::string_view entity_type, std::int64_t entity_id) {
  return "Element introuvable : " + std::string(entity_type) + " " + std::to_string(entity_id) + ".";
}

}  // namespace fw
