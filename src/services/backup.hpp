#pragma once
// Copies of the whole database: writing, pruning, and the automatic one at start-up.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "util/record.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

struct BackupSettings {
  bool auto_enabled = false;
  std::int64_t retention_count = 10;
};
FW_RECORD(BackupSettings, auto_enabled, retention_count)

Result<BackupSettings> read_backup_settings(Database& db);

// The target trimmed when given and not blank, else `backups` under the
// documents folder in effect; created with its parents.
Result<std::filesystem::path> resolve_backup_dir(Database& db, const std::filesystem::path& default_documents_dir,
                                                 const std::optional<std::string>& target_dir);

// Writes a checked copy under its final name fenwara_backup_<local time>.db.
Result<std::filesystem::path> write_backup_file(Database& db, const std::filesystem::path& folder);

// Whether a file name is exactly fenwara_backup_YYYYMMDD_HHMMSS.db.
bool is_backup_file(const std::string& file_name);

// Keeps the `keep` newest copies by the time in their names; never deletes `just_written`.
Status prune_backups(const std::filesystem::path& folder, std::int64_t keep,
                     const std::filesystem::path& just_written = {});

// Runs once at start-up, before the state exists: nothing when no copy was due.
Result<std::optional<std::filesystem::path>> run_startup_backup(Database& db,
                                                                const std::filesystem::path& default_documents_dir);

}  // namespace fw
