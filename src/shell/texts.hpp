#pragma once
// French texts of the shell: the window, `--serve`, the desktop's folders and opener.

#include <fmt/format.h>

#include <string>
#include <string_view>

namespace fw::shell {

// The start-up failures the window shows (C strings: GTK takes them as they are); the reason follows.
inline constexpr const char* kFatalTitle = "Fenwara — démarrage impossible";
inline constexpr const char* kCannotStartText = "Fenwara ne peut pas démarrer.";
inline constexpr const char* kCloseButtonText = "Fermer";
inline std::string start_failed_text(std::string_view reason) {
  return "Erreur au démarrage de l'application: " + std::string(reason);
}
// A call still queued when the window closes, or when `--serve` stops.
inline constexpr std::string_view kWindowClosedText = "Fenêtre fermée";
inline constexpr std::string_view kServeStoppingText = "Fenwara s'arrête : la commande n'a pas été exécutée.";

// The desktop's folders and programs.
inline constexpr std::string_view kHomeUnsetText = "HOME n'est pas défini";
inline constexpr std::string_view kNoDocumentsFolderText = "Pas de dossier Documents";
inline std::string program_not_found_text(std::string_view program) { return std::string(program) + " introuvable"; }
inline std::string program_failed_text(std::string_view program) { return std::string(program) + " a échoué"; }
inline std::string opener_failed_text(std::string_view reason) {
  return "Impossible de lancer xdg-open: " + std::string(reason);
}
// A file, folder or address the desktop did not open; a path is named by its last part.
inline std::string open_failed_text(std::string_view target, std::string_view reason) {
  const auto slash = target.starts_with('/') ? target.find_last_of('/') : std::string_view::npos;
  const auto shown = slash == std::string_view::npos || slash + 1 == target.size() ? target : target.substr(slash + 1);
  return fmt::format("Impossible d'ouvrir « {} » : {}.", shown, reason);
}
inline constexpr std::string_view kNoProgramToOpenText = "aucun programme de ce système ne sait l'ouvrir";
inline constexpr std::string_view kOpenTargetMissingText = "il n'existe pas";
inline constexpr std::string_view kNoOpenerText = "aucun programme d'ouverture (xdg-open) n'est installé";
inline constexpr std::string_view kOpenerStoppedText = "le programme d'ouverture a été interrompu";
inline std::string opener_exit_text(int code) {
  return fmt::format("le programme d'ouverture a échoué (code {})", code);
}

// `--serve`: the requests refused before their body is read, and the start's failures.
inline constexpr std::string_view kHostRefusedText = "Hôte refusé";
inline constexpr std::string_view kTokenInvalidText = "Jeton invalide";
inline constexpr std::string_view kCompressedBodyText = "Corps compressé refusé";
inline constexpr std::string_view kLengthRequiredText = "Longueur du corps requise";
inline constexpr std::string_view kLengthInvalidText = "Longueur du corps invalide";
inline constexpr std::string_view kRequestTooLargeText = "Requête trop volumineuse";
inline std::string session_token_failed_text(std::string_view reason) {
  return "Impossible de tirer le jeton de session : " + std::string(reason);
}
inline constexpr std::string_view kNoFreePortText = "Impossible d'ouvrir un port sur 127.0.0.1";
inline constexpr std::string_view kStopSignalsUncaughtText =
    "Ctrl-C et SIGTERM arrêteront Fenwara sans fermer la base de données.";
inline std::string port_unavailable_text(int port) {
  return "Impossible d'ouvrir le port " + std::to_string(port) + " sur 127.0.0.1";
}

}  // namespace fw::shell
