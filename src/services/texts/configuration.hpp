#pragma once
// French texts of the settings and the application password (commands/configuration).

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kPasswordHasNul = "Le mot de passe ne doit pas contenir de caractère nul.";
inline constexpr std::string_view kUnreadableHashText = "Empreinte du mot de passe illisible.";

// The system's reason follows each of these.
inline std::string salt_failed_text(std::string_view reason) {
  return "Impossible de générer le sel du mot de passe : " + std::string(reason);
}
inline std::string hash_failed_text(std::string_view reason) {
  return "Impossible de chiffrer le mot de passe : " + std::string(reason);
}
inline std::string unreadable_hash_text(std::string_view reason) {
  return "Empreinte du mot de passe illisible : " + std::string(reason);
}

inline constexpr std::string_view kLockedText = "Application verrouillée.";

}  // namespace fw
