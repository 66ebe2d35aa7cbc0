#include "services/owner_scope_service.hpp"

#include <string>

namespace fw {

Status store_active_owner(Database& db, std::int64_t owner_id) {
  return db.exec("INSERT OR REPLACE INTO app_config (key, value) VALUES ('active_owner_id', ?1)",
                 std::to_string(owner_id));
}

Result<std::int64_t> resolve_active_owner(Database& db) {
  auto stored = db.query_one<std::int64_t>(
      "SELECT CAST(value AS INTEGER) FROM app_config WHERE key='active_owner_id'");
  if (stored) {
    FW_TRY_ASSIGN(count, db.query_one<std::int64_t>("SELECT COUNT(*) FROM owner WHERE id=?1", *stored));
    if (count > 0) return *stored;
  }
  auto lowest = db.query_optional<std::int64_t>("SELECT id FROM owner ORDER BY id LIMIT 1");
  if (lowest && *lowest) {
    FW_TRY(store_active_owner(db, **lowest));
    return **lowest;
  }
  FW_TRY(db.exec("INSERT INTO owner (name, legal_type, active) VALUES ('Bailleur principal', 'particulier', 1)"));
  const std::int64_t id = db.last_insert_rowid();
  FW_TRY(store_active_owner(db, id));
  FW_TRY(db.exec("INSERT OR IGNORE INTO owner_scope (owner_id, user_key, role) VALUES (?1, 'local_user', 'admin')", id));
  return id;
}

}  // namespace fw
