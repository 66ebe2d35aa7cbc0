#pragma once
// French texts of the backups (commands/backup and services/backup).

#include <string>
#include <string_view>

namespace fw {

inline constexpr std::string_view kBackupDirNotAbsoluteText = "Le dossier de sauvegarde doit être un chemin absolu.";

// The integrity check of a backup file answered other than "ok".
inline std::string corrupt_backup_text(std::string_view verdict) {
  return "Sauvegarde corrompue : " + std::string(verdict);
}

}  // namespace fw
