#pragma once
// French texts of the util layer (dates, amounts, the database's states), for
// the layers above that answer with them.

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace fw {

inline std::string invalid_month_text(std::string_view mois) {
  return "Mois invalide : " + std::string(mois) + " (format attendu AAAA-MM).";
}
inline std::string invalid_year_text(std::string_view annee) {
  return "Année invalide : " + std::string(annee) + " (format attendu AAAA).";
}

// The text of a refused amount: "Montant invalide : {valeur}.".
inline std::string invalid_amount_text(double euros) { return fmt::format("Montant invalide : {}.", euros); }

// A record asked for that is not there, where the caller does not name it.
inline constexpr std::string_view kNoRowsText = "Élément introuvable.";

// The states of the database file a user can act on; SQLite's own text follows in brackets.
inline constexpr std::string_view kDatabaseBusyText = "La base de données est utilisée par un autre programme.";
inline constexpr std::string_view kDiskFullText = "Le disque est plein.";
inline constexpr std::string_view kDatabaseReadOnlyText = "La base de données est en lecture seule.";
inline constexpr std::string_view kDatabaseDamagedText = "La base de données est endommagée.";

}  // namespace fw
