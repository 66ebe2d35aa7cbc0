/*
 * Moves entities to the trash and back without deleting their rows. Soft deletion stamps
 * deleted_at on the entity's row and adds a trash entry pointing to it; restoring follows that
 * entry back and clears the stamp. Purging stamps only the entry. Deletion and restoring each run
 * in one transaction with their audit record, so the row and its entry change together.
 */
#include "commands/trash.hpp"

#include "services/audit_service.hpp"
#include "services/owner_scope_service.hpp"
#include "services/texts/shared.hpp"
#include "services/texts/trash.hpp"
#include "services/trash.hpp"

namespace fw {

namespace {

// What a trash entry puts back.
struct TrashTarget {
  // Turned back into a table name by trash_table_for when restoring.
  std::string entity_type;
  std::int64_t entity_id = 0;
};
FW_RECORD(TrashTarget, entity_type, entity_id)

}  // namespace

Result<void> soft_delete_entity(AppState& state, std::string entity_type, std::int64_t entity_id,
                                std::optional<std::string> reason) {
  // A table name can't be a bound parameter, so it is joined into the SQL text; it comes from this
  // lookup and not from the caller's string.
  const auto table = trash_table_for(entity_type);
  if (!table) return fail(std::string(kTrashDeleteTypeText));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // A row already in the trash is refused like an unknown one: one trash entry per deletion.
  FW_TRY(
      db->exec("UPDATE " + std::string(*table) + " SET deleted_at=CURRENT_TIMESTAMP WHERE id=?1 AND deleted_at IS NULL",
               entity_id));
  // changes() reports on the latest write, so it must be read before the trash entry is added.
  if (db->changes() == 0) return fail(element_not_found_text(entity_type, entity_id));
  // A missing reason is passed on as empty text.
  FW_TRY(add_trash_entry(*db, *table, entity_id, std::nullopt, reason.value_or("")));
  log_audit(*db, "SOFT_DELETE", "trash", entity_id, *table, "");
  FW_TRY(tx.commit());
  return {};
}

Result<std::vector<TrashEntry>> list_trash_entries(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Purged entries drop out of the list; the highest id, hence the latest entry, comes first.
  return db->query_all<TrashEntry>(
      "SELECT id, entity_type, entity_id, owner_id, deleted_at, reason FROM trash_entry "
      "WHERE purged_at IS NULL ORDER BY id DESC");
}

Result<void> restore_entity(AppState& state, std::int64_t trash_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(target,
                db->query_optional<TrashTarget>(
                    "SELECT entity_type, entity_id FROM trash_entry WHERE id=?1 AND purged_at IS NULL", trash_id));
  if (!target) return fail(std::string(kTrashEntryNotFoundText));
  auto [entity_type, entity_id] = std::move(*target);
  const auto table = trash_table_for(entity_type);
  if (!table) return fail(std::string(kTrashRestoreTypeText));

  if (*table == "locataire") {
    // A tenant comes back only onto a lot that no other live tenant holds.
    FW_TRY_ASSIGN(taken, db->query_one<std::int64_t>(R"sql(
      SELECT COUNT(*) FROM locataire me JOIN locataire other ON other.lot_id = me.lot_id
       WHERE me.id = ?1 AND other.id <> me.id AND other.deleted_at IS NULL)sql",
                                                     entity_id));
    // A tenant without a lot gives 0 here, because NULL matches nothing in the join, and so may
    // come back.
    if (taken > 0) return fail(std::string(kLotTaken));
  }

  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(db->exec("UPDATE " + std::string(*table) + " SET deleted_at=NULL WHERE id=?1", entity_id));
  // The update filters on the id alone, so no change means that the entity's row is gone; the
  // return skips the commit.
  if (db->changes() == 0) return fail(element_not_found_text(entity_type, entity_id));
  // The entry is marked and kept, not removed.
  FW_TRY(db->exec("UPDATE trash_entry SET restored_at=CURRENT_TIMESTAMP WHERE id=?1", trash_id));
  log_audit(*db, "RESTORE", "trash", entity_id, *table, "");
  FW_TRY(tx.commit());
  return {};
}

Result<void> purge_trash_entry(AppState& state, std::int64_t trash_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY(db->exec("UPDATE trash_entry SET purged_at=CURRENT_TIMESTAMP WHERE id=?1 AND purged_at IS NULL", trash_id));
  // An unknown id and an entry already purged both change no row and get the same answer.
  if (db->changes() == 0) return fail(std::string(kTrashEntryNotFoundText));
  return {};
}

}  // namespace fw
