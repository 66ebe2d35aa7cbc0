#pragma once
// French texts of the start-up and the dispatcher, and of the shell above them.

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kArgumentsNotUtf8Text = "Requête invalide : le texte n'est pas en UTF-8.";
inline constexpr std::string_view kMalformedJsonText = "Requête invalide : le JSON est mal formé.";

// The start-up stops with these; the reason follows.
inline std::string data_dir_failed_text(std::string_view reason) {
  return "Impossible d'obtenir le dossier de données: " + std::string(reason);
}
inline std::string database_init_failed_text(std::string_view reason) {
  return "Impossible d'initialiser la base de données: " + std::string(reason);
}

}  // namespace fw
