#pragma once
// French texts of the lots (commands/lot); the lot not found is shared (texts/shared.hpp).

#include <string_view>

namespace fw {

inline constexpr std::string_view kForeignBuildingText = "L'immeuble selectionne n'appartient pas au bailleur actif.";
inline constexpr std::string_view kLotTrashNote = "Suppression depuis Lots";
inline constexpr std::string_view kLotGoneText = "Lot introuvable ou deja supprime.";

inline constexpr std::string_view kInvalidLotStatusText =
    "Statut de lot invalide. Valeurs autorisées: vacant, loue, travaux.";

}  // namespace fw
