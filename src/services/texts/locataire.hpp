/*
 * Fixed French texts for tenants: refusals about the chosen lot, and the wording for a deletion.
 */
#pragma once
// French texts of the tenants (commands/locataire).

#include <string_view>

namespace fw {

inline constexpr std::string_view kLotForeign = "Le lot selectionne n'appartient pas au bailleur actif.";
inline constexpr std::string_view kLotTakenOnCreate = "Le lot selectionne est deja occupe par un locataire actif.";
// Says "autre" because a tenant being updated may already occupy the lot, which is no conflict.
inline constexpr std::string_view kLotTakenOnUpdate =
    "Le lot selectionne est deja occupe par un autre locataire actif.";
inline constexpr std::string_view kLocataireTrashNote = "Suppression depuis Locataires";
inline constexpr std::string_view kLocataireGoneText = "Locataire introuvable ou deja supprime.";

}  // namespace fw
