/*
 * Settles which owner the commands work for, and checks that a row belongs to it and is live.
 * Table names enter the SQL text only after a lookup in kSoftDeletableTables, while ids are bound
 * as parameters.
 */
#include "services/owner_scope_service.hpp"

#include <algorithm>
#include <string>

#include "services/texts/trash.hpp"

namespace fw {

Result<bool> owner_exists(Database& db, std::int64_t id) {
  FW_TRY_ASSIGN(count, db.query_one<std::int64_t>("SELECT COUNT(*) FROM owner WHERE id = ?1", id));
  return count > 0;
}

Result<std::int64_t> resolve_active_owner(Database& db) {
  FW_TRY_ASSIGN(setting, read_active_owner_setting(db));
  // No setting, one without an id, or one naming an owner that is gone falls through to the lowest
  // id. A failed read has already returned, so an error never switches the owner.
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

std::optional<std::string_view> trash_table_for(std::string_view entity_type) {
  const auto found = std::find(kSoftDeletableTables.begin(), kSoftDeletableTables.end(), entity_type);
  if (found == kSoftDeletableTables.end()) return std::nullopt;
  // The list's own entry, which outlives the caller's text.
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
  // A missing row, another owner's row and one in the trash all get the same refusal.
  if (count == 0) return fail(std::string(refusal));
  return {};
}

Status require_live_locataire(Database& db, std::int64_t id, std::int64_t owner) {
  return require_live_row(db, "locataire", id, owner, kLocataireIntrouvable);
}

}  // namespace fw
