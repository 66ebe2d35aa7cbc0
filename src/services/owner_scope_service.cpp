#include "services/owner_scope_service.hpp"

#include <algorithm>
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
  return create_default_owner(db);
}

Result<std::int64_t> create_default_owner(Database& db) {
  Savepoint savepoint(db, "create_default_owner");
  FW_TRY(savepoint.begin());
  FW_TRY(db.exec("INSERT INTO owner (name, legal_type, active) VALUES ('Bailleur principal', 'particulier', 1)"));
  const std::int64_t id = db.last_insert_rowid();
  FW_TRY(store_active_owner(db, id));
  FW_TRY(db.exec("INSERT OR IGNORE INTO owner_scope (owner_id, user_key, role) VALUES (?1, 'local_user', 'admin')", id));
  FW_TRY(savepoint.release());
  return id;
}

Status require_live_row(Database& db, std::string_view table, std::int64_t id, std::int64_t owner,
                        std::string_view refusal) {
  // The table's name goes into the statement: only the program's own names.
  if (std::find(kSoftDeletableTables.begin(), kSoftDeletableTables.end(), table) == kSoftDeletableTables.end()) {
    return fail("Table inconnue : " + std::string(table));
  }
  FW_TRY_ASSIGN(count, db.query_one<std::int64_t>(
                           "SELECT COUNT(*) FROM " + std::string(table) +
                               " WHERE id = ?1 AND owner_id = ?2 AND deleted_at IS NULL",
                           id, owner));
  if (count == 0) return fail(std::string(refusal));
  return {};
}

}  // namespace fw
