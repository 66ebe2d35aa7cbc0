#pragma once
// The application password with its lock-out rule, and the default folders
// for backups and reports.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/app_state.hpp"
#include "services/texts/configuration.hpp"
#include "util/record.hpp"

namespace fw {

struct AppPasswordGuardStatus {
  bool success = false;
  bool blocked = false;
  std::int64_t remaining_attempts = 0;
  std::int64_t blocked_seconds_remaining = 0;
};
FW_RECORD(AppPasswordGuardStatus, success, blocked, remaining_attempts, blocked_seconds_remaining)

struct UiPathsConfig {
  std::optional<std::string> backup_dir;
  std::optional<std::string> report_dir;
};
FW_RECORD(UiPathsConfig, backup_dir, report_dir)

// Seconds of lock-out caused by the `failures`-th consecutive failure (3 or more).
std::int64_t lockout_seconds(std::int64_t failures);

// The failures that still count at `now` (Unix seconds); stale ones are forgotten.
Result<std::int64_t> current_failure_count(Database& db, std::int64_t now);

// The commands below read the clock once; the `_at` forms take it as given.
Result<AppPasswordGuardStatus> verify_app_password_at(AppState& state, const std::string& password, std::int64_t now);
Result<AppPasswordGuardStatus> get_app_password_guard_status_at(AppState& state, std::int64_t now);

Result<void> save_app_password(AppState& state, std::string password);
Result<AppPasswordGuardStatus> verify_app_password(AppState& state, std::string password);
Result<AppPasswordGuardStatus> get_app_password_guard_status(AppState& state);
Result<bool> is_app_password_enabled(AppState& state);

Result<UiPathsConfig> get_ui_paths_config(AppState& state);
Result<void> save_ui_paths_config(AppState& state, std::optional<std::string> backup_dir,
                                  std::optional<std::string> report_dir);

}  // namespace fw
