#pragma once
// French texts of the trash (commands/trash); the missing row is shared (texts/shared.hpp).

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kLotTaken = "Le lot est deja occupe par un locataire actif.";
inline constexpr std::string_view kTrashDeleteTypeText = "Type d'entite non supporte pour suppression logique.";
inline constexpr std::string_view kTrashRestoreTypeText = "Type d'entite non supporte pour restauration.";
inline constexpr std::string_view kTrashEntryNotFoundText = "Entree de corbeille introuvable.";

// A table name the program passed itself that the trash does not know.
inline std::string unknown_table_text(std::string_view table) { return "Table inconnue : " + std::string(table); }

}  // namespace fw
