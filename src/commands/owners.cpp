/*
 * Lists and saves owners, and reads or switches the active one, in the SQLite database. Each
 * command takes the connection through lock_connection first and returns at the first failure it
 * tests. Both writers change their row, add a journal line and commit last, so the change and its
 * journal line belong to one transaction. The active owner is kept as text in a setting, so the
 * active column of an owner row plays no part in that choice.
 */
#include "commands/owners.hpp"

#include "services/audit_service.hpp"
#include "services/config_store.hpp"
#include "services/owner_scope_service.hpp"
#include "services/texts/owners.hpp"

namespace fw {

Result<std::vector<Owner>> list_owners(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Only a stored 1 is active; a flag that is not an integer fails the read.
  return db->query_all<Owner>(R"sql(
    SELECT id, name, legal_type, COALESCE(email, '') AS email, COALESCE(phone, '') AS phone,
           CASE WHEN typeof(active) = 'integer' THEN active = 1 END AS active
      FROM owner
     ORDER BY name COLLATE NOCASE, id)sql");
}

Result<std::int64_t> save_owner(AppState& state, OwnerForm form) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  std::int64_t id = 0;
  if (form.id) {
    // An UPDATE that matches no row is not an error in SQL, so an unknown id is turned away here.
    FW_TRY_ASSIGN(exists, owner_exists(*db, *form.id));
    if (!exists) return fail(std::string(kOwnerNotFound));
    FW_TRY(
        db->exec("UPDATE owner SET name = ?1, legal_type = ?2, email = ?3, phone = ?4, active = ?5, "
                 "updated_at = CURRENT_TIMESTAMP WHERE id = ?6",
                 form.name, form.legal_type, form.email, form.phone, form.active, *form.id));
    id = *form.id;
  } else {
    FW_TRY(db->exec("INSERT INTO owner (name, legal_type, email, phone, active) VALUES (?1, ?2, ?3, ?4, ?5)", form.name,
                    form.legal_type, form.email, form.phone, form.active));
    // Read before log_audit, since an insert made there on the same connection could replace the
    // value.
    id = db->last_insert_rowid();
  }
  log_audit(*db, "UPSERT", "owner", id, "Owner", "");
  FW_TRY(tx.commit());
  return id;
}

Result<std::optional<std::int64_t>> get_active_owner_id(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(setting, read_active_owner_setting(*db));
  // Only a clean decimal id is the page's; anything else reads as none.
  if (!setting || !setting->text) return std::optional<std::int64_t>{};
  return parse_decimal_i64(*setting->text);
}

Result<void> set_active_owner_id(AppState& state, std::int64_t owner_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(exists, owner_exists(*db, owner_id));
  if (!exists) return fail(std::string(kOwnerNotFound));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(store_active_owner(*db, owner_id));
  log_audit(*db, "SWITCH", "owner_context", owner_id, "Owner context", "");
  return tx.commit();
}

}  // namespace fw
