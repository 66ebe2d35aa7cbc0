/*
 * Soft-deletes a row by stamping its deleted_at, then records the deletion in trash_entry and in
 * the journal. delete_to_trash finds the owner, checks the table and reads the label before it
 * opens the write transaction, which then covers the three writes. add_trash_entry opens no
 * transaction of its own.
 */
#include "services/trash.hpp"

#include "services/audit_service.hpp"
#include "services/owner_scope_service.hpp"

namespace fw {

Status add_trash_entry(Database& db, std::string_view entity_type, std::int64_t entity_id,
                       std::optional<std::int64_t> owner_id, std::string_view reason) {
  return db.exec("INSERT INTO trash_entry (owner_id, entity_type, entity_id, reason) VALUES (?1, ?2, ?3, ?4)", owner_id,
                 entity_type, entity_id, reason);
}

Status delete_to_trash(AppState& state, std::string_view table, std::string_view label_column, std::int64_t id,
                       std::string_view reason, std::string_view refusal) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // SQL cannot bind a table name as a parameter, so it is checked before being joined into the
  // statements.
  FW_TRY_ASSIGN(known, require_trash_table(table));
  // The label is only for the journal: a missing row or label leaves it empty.
  FW_TRY_ASSIGN(label, db->query_optional<std::string>("SELECT COALESCE(CAST(" + std::string(label_column) +
                                                           " AS TEXT), '') FROM " + std::string(known) +
                                                           " WHERE id = ?1 AND owner_id = ?2",
                                                       id, owner));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(db->exec("UPDATE " + std::string(known) +
                      " SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1 AND owner_id = ?2 AND deleted_at IS NULL",
                  id, owner));
  // Read right after the UPDATE, before another statement changes the count. Zero means the row is
  // missing, belongs to another owner or is already in the trash.
  if (db->changes() == 0) return fail(std::string(refusal));
  FW_TRY(add_trash_entry(*db, known, id, owner, reason));
  log_audit(*db, "SOFT_DELETE", known, id, label.value_or(""), "");
  return tx.commit();
}

}  // namespace fw
