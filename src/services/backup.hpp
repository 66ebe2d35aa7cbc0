#pragma once
// Copies of the whole database: writing, pruning, and the automatic one at start-up.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// The backups folder of a documents folder.
std::filesystem::path default_backup_folder(const std::filesystem::path& documents);

// The target trimmed when given and not blank, else `backups` under the
// documents folder in effect; created with its parents.
Result<std::filesystem::path> resolve_backup_dir(Database& db, const std::filesystem::path& default_documents_dir,
                                                 const std::optional<std::string>& target_dir);

// Writes a checked copy under its final name fenwara_backup_<local time>.db.
Result<std::filesystem::path> write_backup_file(Database& db, const std::filesystem::path& folder);

// Whether a file name is exactly fenwara_backup_YYYYMMDD_HHMMSS.db.
bool is_backup_file(const std::string& file_name);

// Whether a file name is a copy being written,
// .fenwara_backup_YYYYMMDD_HHMMSS.<16 hex digits>.tmp.
bool is_backup_temp_file(std::string_view file_name);

// Removes the copies being written that a crash or a kill left in `folder`;
// a copy still being written by a live program is left. Best effort.
void remove_abandoned_backup_files(const std::filesystem::path& folder);

// Keeps the `keep` newest copies by the time in their names; never deletes `just_written`.
Status prune_backups(const std::filesystem::path& folder, std::int64_t keep,
                     const std::filesystem::path& just_written = {});

// Runs once at start-up, before the state exists: nothing when no copy was due.
Result<std::optional<std::filesystem::path>> run_startup_backup(Database& db,
                                                                const std::filesystem::path& default_documents_dir);

}  // namespace fw
