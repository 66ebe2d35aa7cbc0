/*
 * Decides whether a command may run before the application password is entered. It tries the cheap
 * answers first: the unlocked flag, then the fixed list of commands, and the database last.
 */
#include "services/app_lock.hpp"

#include <array>

#include "services/config_store.hpp"

namespace fw {

namespace {
constexpr std::array<std::string_view, 5> kAllowedWhileLocked = {"is_app_password_enabled",
                                                                 "get_app_password_guard_status", "verify_app_password",
                                                                 "get_app_version", "plugin:app|version"};
}

std::optional<std::string> refuse_while_locked(AppState& state, std::string_view command) {
  if (state.unlocked.load()) return std::nullopt;
  for (auto allowed : kAllowedWhileLocked) {
    if (command == allowed) return std::nullopt;
  }
  auto db = lock_connection(state);
  if (!db) return std::nullopt;  // the command itself answers the poisoned lock
  // The setting changes only through a write on this connection.
  const std::int64_t changes = sqlite3_total_changes64((*db)->handle());
  // The mark starts at -1, which no change count equals, so the first check reads the setting.
  if (state.password_read_at_changes != changes) {
    auto hash = get_config_value(**db, "app_password_hash");
    // A failed read refuses the command and leaves the mark as it was, so the next call reads
    // again.
    if (!hash) return hash.error();
    state.password_stored = hash->has_value();
    state.password_read_at_changes = changes;
  }
  if (!state.password_stored) return std::nullopt;
  return std::string(kLockedText);
}

}  // namespace fw
