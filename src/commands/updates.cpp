/*
 * Appends update checks to a table and reads the latest ones back, each with a single statement
 * under the connection lock.
 */
#include "commands/updates.hpp"

namespace fw {

Result<void> record_update_check(AppState& state, std::string from_version, std::string to_version,
                                 std::string status) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Only three columns are named; the others, such as checked_at, are left to the table's
  // defaults.
  return db->exec("INSERT INTO app_update_event (from_version, to_version, status) VALUES (?1, ?2, ?3)", from_version,
                  to_version, status);
}

Result<std::vector<AppUpdateEvent>> list_update_events(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return db->query_all<AppUpdateEvent>(R"sql(
    SELECT id, from_version, to_version, checked_at, applied_at, status, error
      FROM app_update_event
     ORDER BY id DESC
     LIMIT 50)sql");
}

}  // namespace fw
