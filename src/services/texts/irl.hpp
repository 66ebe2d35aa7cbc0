/*
 * Words the refusals of the rent revision, most of them quoting the rejected value so that the
 * user can find it. Values received as text are repeated unchanged, without parsing or rounding.
 */
#pragma once
// French texts of the IRL indexes and the rent revision (commands/irl).

#include <cstdint>
#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kRevisionLeaseNotFoundText = "Bail introuvable pour le bailleur actif.";

inline std::string invalid_reference_index_text(std::string_view stored) {
  return "Indice de référence du bail invalide : " + std::string(stored) + ".";
}
inline std::string invalid_new_irl_text(std::string_view index) {
  return "Nouvel IRL invalide : " + std::string(index) + ".";
}
// The quarter comes as a number: 5 gives "Trimestre invalide : 5 (1 à 4)."
inline std::string invalid_quarter_text(std::int64_t quarter) {
  return "Trimestre invalide : " + std::to_string(quarter) + " (1 à 4).";
}
inline std::string invalid_index_value_text(std::string_view index) {
  return "Valeur d'indice invalide : " + std::string(index) + ".";
}
inline std::string invalid_effective_date_text(std::string_view date) {
  return "Date d'effet invalide : " + std::string(date) + " (format attendu AAAA-MM-JJ).";
}

}  // namespace fw
