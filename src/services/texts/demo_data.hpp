#pragma once
// French texts of the demo data set (commands/demo_data).

#include <fmt/format.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kDemoSeededText =
    "Dataset démo enrichi créé avec succès pour ce propriétaire. Données injectées: immeubles, lots, locataires, "
    "baux, loyers, quittances, impayés, artisans, travaux, documents, banque, calendrier, charges et audit.";
inline constexpr std::string_view kDemoCompletedText =
    "Données démo déjà existantes : lots manquants complétés (incluant Résidence Paix).";
inline constexpr std::string_view kDemoRemovedText = "Données démo enrichies supprimées avec succès.";
// The start of the refusal: "{} ({kind of row}) dépendent {the demo row}. Rien n'a été supprimé."
inline constexpr std::string_view kDemoRemovalBlockedText = "Suppression impossible : des données hors démo";
inline std::string demo_removal_blocked_text(std::string_view holder_kind, std::string_view held_row) {
  return fmt::format("{} ({}) dépendent {}. Rien n'a été supprimé.", kDemoRemovalBlockedText, holder_kind, held_row);
}

// A held demo row of a table without its own words.
inline std::string unnamed_demo_row_text(std::string_view table, std::int64_t id) {
  return fmt::format("d'une donnée de démo ({} {})", table, id);
}

}  // namespace fw
