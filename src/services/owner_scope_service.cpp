#include "services/owner_scope_service.hpp"

#include <algorithm>
#include <string>

#include "services/texts/trash.hpp"

namespace fw {

Status store_active_owner(Database& db, std::int64_t owner_id) {
  return db.exec("INSERT OR REPLACE INTO app_config (key, value) VALUES ('active_owner_id', ?1)",
                 std::to_string(owner_id));
}

Result<bool> owner_exists(Database& db, std::int64_t id) {
  FW_TRY_ASSIGN(count, db.query_one<std::int64_t>("SELECT COUNT(*) FROM owner WHERE id = ?1", id));
  return count > 0;
}

Result<std::optional<ActiveOwnerSetting>> read_active_owner_setting(Database& db) {
  return db.query_optional<ActiveOwnerSetting>(R"sql(
    SELECT CASE WHEN typeof(value) = 'text' THEN value END AS text, CAST(value AS INTEGER) AS id
      FROM app_config WHERE key = 'active_owner_id')sql");
}

Result<std::int64_t> resolve_active_owner(Database& db) {
  FW_TRY_ASSIGN(setting, read_active_owner_setting(db));
  if (setting && setting->id) {
    FW_TRY_ASSIGN(exists, owner_exists(db, *setting->id));
    if (exists) return *setting->id;
  }
  FW_TRY_ASSIGN(lowest, db.query_optional<std::int64_t>("SELECT id FROM owner ORDER BY id LIMIT 1"));
  if (lowest) {
    FW_TRY(store_active_owner(db, *lowest));
    return *lowest;
  }
  return create_default_owner(db);
}

Result<std::int64_t> create_default_owner(Database& db) {
  Savepoint savepoint(db, "create_default_owner");
  FW_TRY(savepoint.begin());
  FW_TRY(db.exec("INSERT INTO owner (name, legal_type, active) VALUES ('Bailleur principal', 'particulier', 1)"));
  const std::int64_t id = db.last_insert_rowid();
  FW_TRY(store_active_owner(db, id));
  FW_TRY(
      db.exec("INSERT OR IGNORE INTO owner_scope (owner_id, user_key, role) VALUES (?1, 'local_user', 'admin')", id));
  FW_TRY(savepoint.release());
  return id;
}

std::optional<std::string_view> trash_table_for(std::string_view entity_type) {
  const auto found = std::find(kSoftDeletableTables.begin(), kSoftDeletableTables.end(), entity_type);
  if (found == kSoftDeletableTables.end()) return std::nullopt;
  return *found;
}

Result<std::string_view> require_trash_table(std::string_view table) {
  const auto known = trash_table_for(table);
  if (!known) return fail(unknown_table_text(table));
  return *known;
}

Status require_live_row(Database& db, std::string_view table, std::int64_t id, std::int64_t owner,
                        std::string_view refusal) {
  // The table's name goes into the statement: only the program's own names.
  FW_TRY_ASSIGN(known, require_trash_table(table));
  FW_TRY_ASSIGN(count, db.query_one<std::int64_t>("SELECT COUNT(*) FROM " + std::string(known) +
                                                      " WHERE id = ?1 AND owner_id = ?2 AND deleted_at IS NULL",
                                                  id, owner));
  if (count == 0) return fail(std::string(refusal));
  return {};
}

Status require_live_locataire(Database& db, std::int64_t id, std::int64_t owner) {
  return require_live_row(db, "locataire", id, owner, kLocataireIntrouvable);
}

}  // namespace fw
