/*
 * Keeps the active owner in one app_config row, and gives a new database its first owner through
 * that same writer.
 */
#include "db/owner_rows.hpp"

#include <string>

namespace fw {

Result<std::optional<ActiveOwnerSetting>> read_active_owner_setting(Database& db) {
  // A value '12abc' reads as that text with id 12, and 'abc' as id 0; a non-text value gives no
  // text.
  return db.query_optional<ActiveOwnerSetting>(R"sql(
    SELECT CASE WHEN typeof(value) = 'text' THEN value END AS text, CAST(value AS INTEGER) AS id
      FROM app_config WHERE key = 'active_owner_id')sql");
}

Status store_active_owner(Database& db, std::int64_t owner_id) {
  return db.exec("INSERT OR REPLACE INTO app_config (key, value) VALUES ('active_owner_id', ?1)",
                 std::to_string(owner_id));
}

Result<std::int64_t> create_default_owner(Database& db) {
  Savepoint savepoint(db, "create_default_owner");
  FW_TRY(savepoint.begin());
  FW_TRY(db.exec("INSERT INTO owner (name, legal_type, active) VALUES ('Bailleur principal', 'particulier', 1)"));
  // Taken before store_active_owner, whose own insert into app_config would replace the
  // connection's last rowid.
  const std::int64_t id = db.last_insert_rowid();
  FW_TRY(store_active_owner(db, id));
  FW_TRY(
      db.exec("INSERT OR IGNORE INTO owner_scope (owner_id, user_key, role) VALUES (?1, 'local_user', 'admin')", id));
  FW_TRY(savepoint.release());
  return id;
}

}  // namespace fw
