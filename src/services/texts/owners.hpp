#pragma once
// French texts of the owners (commands/owners).

#include <string_view>

namespace fw {

inline constexpr std::string_view kOwnerNotFound = "Bailleur introuvable.";

}  // namespace fw
