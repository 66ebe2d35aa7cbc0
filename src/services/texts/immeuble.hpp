#pragma once
// French texts of the buildings (commands/immeuble).

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kImmeubleNotFoundText = "Immeuble introuvable pour le bailleur actif.";
inline constexpr std::string_view kImmeubleTrashNote = "Suppression depuis Immeubles";
inline constexpr std::string_view kImmeubleGoneText = "Immeuble introuvable ou deja supprime.";
inline constexpr std::string_view kTodayUnreadableText = "Date du jour illisible.";

// The loan's remaining time: "Prêt terminé" once over, else "2 ans 4 mois".
inline constexpr std::string_view kLoanEndedText = "Prêt terminé";
inline std::string loan_remaining_text(int months) {
  return std::to_string(months / 12) + " ans " + std::to_string(months % 12) + " mois";
}

}  // namespace fw
