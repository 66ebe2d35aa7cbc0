/*
 * Keeps the backup settings in the configuration table and writes database copies on request,
 * thinning out older ones by the stored retention count.
 */
#include "commands/backup.hpp"

#include <algorithm>
#include <filesystem>
#include <string>

#include "services/config_store.hpp"
#include "services/texts/backup.hpp"
#include "util/text.hpp"

namespace fw {

Result<BackupSettings> get_backup_settings(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return read_backup_settings(*db);
}

Result<void> save_backup_settings(AppState& state, BackupSettings settings) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Both values are saved together or not at all.
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(put_config_value(*db, "backup_auto_enabled", settings.auto_enabled ? "1" : "0"));
  // A count of 0 or less is stored as 1.
  FW_TRY(put_config_value(*db, "backup_retention_count",
                          std::to_string(std::max<std::int64_t>(settings.retention_count, 1))));
  return tx.commit();
}

Result<std::string> create_database_backup(AppState& state, std::optional<std::string> target_dir) {
  // A missing or blank folder passes and is left to resolve_backup_dir; a relative one would
  // depend on the working directory.
  if (target_dir && !is_blank(*target_dir) && !std::filesystem::path(trimmed(*target_dir)).is_absolute()) {
    return fail(std::string(kBackupDirNotAbsoluteText));
  }
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(settings, read_backup_settings(*db));
  FW_TRY_ASSIGN(folder, resolve_backup_dir(*db, state.default_documents_dir, target_dir));
  FW_TRY_ASSIGN(copy, write_backup_file(*db, folder));
  // Pruning comes after the write, so a failed backup removes no older copy.
  FW_TRY(prune_backups(folder, settings.retention_count, copy));
  return copy.string();
}

}  // namespace fw
