#pragma once
// French texts of the works (commands/travaux); buildings and lots not found are shared (texts/shared.hpp).

#include <string_view>

namespace fw {

inline constexpr std::string_view kTravauxIntrouvablesText = "Travaux introuvables";
inline constexpr std::string_view kTravauxInterditsText = "Accès non autorisé à ces travaux";
inline constexpr std::string_view kWorkNotFoundText = "Chantier introuvable.";

}  // namespace fw
