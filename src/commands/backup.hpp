#pragma once
// The backup settings and a copy of the database made by hand.

#include <optional>
#include <string>

#include "services/app_state.hpp"
#include "services/backup.hpp"

namespace fw {

Result<BackupSettings> get_backup_settings(AppState& state);
Result<void> save_backup_settings(AppState& state, BackupSettings settings);
Result<std::string> create_database_backup(AppState& state, std::optional<std::string> target_dir);

}  // namespace fw
