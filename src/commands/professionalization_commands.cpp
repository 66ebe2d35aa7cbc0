/*
 * Keeps the owner register, the active-owner setting and a trash of soft-deleted rows, and
 * registers the commands for them. Deleting stamps deleted_at on the entity's own row and adds a
 * trash_entry row that points to it by type and id. Restoring follows that pointer back, clears
 * deleted_at and stamps the entry. Table names come from trash_table_for or require_trash_table
 * before they are joined into SQL text. Commands that write a journal line do so before their
 * commit.
 */
#include "commands/professionalization_commands.hpp"

#include <tuple>

#include "lib/command_table.hpp"
#include "services/audit_service.hpp"
#include "services/config_store.hpp"
#include "services/owner_scope_service.hpp"

namespace fw {

namespace {

constexpr std::string_view kOwnerNotFound = "Bailleur introuvable.";
constexpr std::string_view kLotTaken = "Le lot est deja occupe par un locataire actif.";

}  // namespace

// ---- owners -----------------------------------------------------------------

Result<std::vector<Owner>> list_owners(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Columns are read by position, so the SELECT order and the get indexes must change together. A
  // NULL email or phone becomes an empty string; active is true only for a stored 1, so 0 and 2
  // both read as false.
  return db->query_all_with(
      "SELECT id, name, legal_type, email, phone, active FROM owner ORDER BY name COLLATE NOCASE, id",
      [](const Row& row) -> Result<Owner> {
        Owner owner;
        FW_TRY_ASSIGN(id, row.get<std::int64_t>(0));
        FW_TRY_ASSIGN(name, row.get<std::string>(1));
        FW_TRY_ASSIGN(legal_type, row.get<std::string>(2));
        FW_TRY_ASSIGN(email, row.get<std::optional<std::string>>(3));
        FW_TRY_ASSIGN(phone, row.get<std::optional<std::string>>(4));
        FW_TRY_ASSIGN(active, row.get<std::int64_t>(5));
        return Owner{id, std::move(name), std::move(legal_type), email.value_or(""), phone.value_or(""), active == 1};
      });
}

Result<std::int64_t> save_owner(AppState& state, OwnerForm form) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  std::int64_t id = 0;
  if (form.id) {
    // Checked inside the write transaction, so no other connection can remove the owner between
    // this test and the UPDATE.
    FW_TRY_ASSIGN(exists, owner_exists(*db, *form.id));
    if (!exists) return fail(std::string(kOwnerNotFound));
    FW_TRY(db->exec(
        "UPDATE owner SET name = ?1, legal_type = ?2, email = ?3, phone = ?4, active = ?5, "
        "updated_at = CURRENT_TIMESTAMP WHERE id = ?6",
        form.name, form.legal_type, form.email, form.phone, form.active, *form.id));
    id = *form.id;
  } else {
    FW_TRY(db->exec("INSERT INTO owner (name, legal_type, email, phone, active) VALUES (?1, ?2, ?3, ?4, ?5)",
                    form.name, form.legal_type, form.email, form.phone, form.active));
    // Must directly follow the insert: a later one on this connection, such as a journal row,
    // could replace the value.
    id = db->last_insert_rowid();
  }
  log_audit(*db, "UPSERT", "owner", id, "Owner", "");
  FW_TRY(tx.commit());
  return id;
}

Result<std::optional<std::int64_t>> get_active_owner_id(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  auto value = db->query_one<std::string>("SELECT value FROM app_config WHERE key='active_owner_id'");
  // A failed read, a missing setting included, answers with no active owner instead of an error.
  if (!value) return std::optional<std::int64_t>{};
  return parse_decimal_i64(*value);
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

// ---- trash --------------------------------------------------------------------

Status add_trash_entry(Database& db, std::string_view entity_type, std::int64_t entity_id,
                       std::optional<std::int64_t> owner_id, std::string_view reason) {
  // Both delete paths pass the table name as entity_type, not the caller's own word;
  // restore_entity later puts it through trash_table_for again.
  return db.exec("INSERT INTO trash_entry (owner_id, entity_type, entity_id, reason) VALUES (?1, ?2, ?3, ?4)",
                 owner_id, entity_type, entity_id, reason);
}

Status delete_to_trash(AppState& state, std::string_view table, std::string_view label_column, std::int64_t id,
                       std::string_view reason, std::string_view refusal) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // SQL parameters cannot stand for identifiers, so the table name is concatenated and has to pass
  // require_trash_table first. label_column is joined in as given and must be a real column of
  // that table.
  FW_TRY_ASSIGN(known, require_trash_table(table));
  // The label is only for the journal: an unreadable one is left empty.
  const std::string label = db->query_one<std::string>("SELECT " + std::string(label_column) + " FROM " +
                                                           std::string(known) + " WHERE id = ?1 AND owner_id = ?2",
                                                       id, owner)
                                .value_or("");
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(db->exec("UPDATE " + std::string(known) +
                      " SET deleted_at = CURRENT_TIMESTAMP WHERE id = ?1 AND owner_id = ?2 AND deleted_at IS NULL",
                  id, owner));
  // changes() counts the rows of the latest statement, so it is read before the trash insert. Zero
  // covers an unknown id, another owner's row and a row already deleted, so a second delete adds
  // no second entry.
  if (db->changes() == 0) return fail(std::string(refusal));
  FW_TRY(add_trash_entry(*db, known, id, owner, reason));
  log_audit(*db, "SOFT_DELETE", known, id, label, "");
  return tx.commit();
}

Result<void> soft_delete_entity(AppState& state, std::string entity_type, std::int64_t entity_id,
                                std::optional<std::string> reason) {
  const auto table = trash_table_for(entity_type);
  if (!table) return fail("Type d'entite non supporte pour suppression logique.");
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(db->exec("UPDATE " + std::string(*table) + " SET deleted_at=CURRENT_TIMESTAMP WHERE id=?1", entity_id));
  if (db->changes() == 0) return fail("Element introuvable : " + entity_type + " " + std::to_string(entity_id) + ".");
  // No active owner is resolved on this path, so the entry is recorded without one.
  FW_TRY(add_trash_entry(*db, *table, entity_id, std::nullopt, reason.value_or("")));
  log_audit(*db, "SOFT_DELETE", "trash", entity_id, *table, "");
  FW_TRY(tx.commit());
  return {};
}

Result<std::vector<TrashEntry>> list_trash_entries(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return db->query_all<TrashEntry>(
      "SELECT id, entity_type, entity_id, owner_id, deleted_at, reason FROM trash_entry "
      "WHERE purged_at IS NULL ORDER BY id DESC");
}

Result<void> restore_entity(AppState& state, std::int64_t trash_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  using Target = std::tuple<std::string, std::int64_t>;
  FW_TRY_ASSIGN(target, db->query_one<Target>(
                            "SELECT entity_type, entity_id FROM trash_entry WHERE id=?1 AND purged_at IS NULL",
                            trash_id));
  auto [entity_type, entity_id] = std::move(target);
  const auto table = trash_table_for(entity_type);
  if (!table) return fail("Type d'entite non supporte pour restauration.");

  // For example, tenant 5 on lot 3 is refused while tenant 8, whose deleted_at is NULL, also has
  // lot 3. A tenant without a lot passes, because NULL never equals NULL in the join.
  if (*table == "locataire") {
    // A tenant comes back only onto a lot that no other live tenant holds.
    FW_TRY_ASSIGN(taken, db->query_one<std::int64_t>(R"sql(
      SELECT COUNT(*) FROM locataire me JOIN locataire other ON other.lot_id = me.lot_id
       WHERE me.id = ?1 AND other.id <> me.id AND other.deleted_at IS NULL)sql",
                                                     entity_id));
    if (taken > 0) return fail(std::string(kLotTaken));
  }

  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(db->exec("UPDATE " + std::string(*table) + " SET deleted_at=NULL WHERE id=?1", entity_id));
  // Zero means the entity's row is gone, so the entry must not be marked restored; the next UPDATE
  // would replace this count.
  if (db->changes() == 0) return fail("Element introuvable : " + entity_type + " " + std::to_string(entity_id) + ".");
  FW_TRY(db->exec("UPDATE trash_entry SET restored_at=CURRENT_TIMESTAMP WHERE id=?1", trash_id));
  log_audit(*db, "RESTORE", "trash", entity_id, *table, "");
  FW_TRY(tx.commit());
  return {};
}

Result<void> purge_trash_entry(AppState& state, std::int64_t trash_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Only the entry is stamped; the entity's row is left as it is. The purged_at test makes a
  // second purge of the same id fail below instead of moving the date.
  FW_TRY(db->exec("UPDATE trash_entry SET purged_at=CURRENT_TIMESTAMP WHERE id=?1 AND purged_at IS NULL", trash_id));
  if (db->changes() == 0) return fail("Entree de corbeille introuvable.");
  return {};
}

void register_owner_commands(CommandTable& table) {
  // The names in braces stand for the arguments after state, in declaration order, so they must
  // follow any change to a signature.
  table.add("list_owners", &list_owners);
  table.add("save_owner", &save_owner, {"form"});
  table.add("get_active_owner_id", &get_active_owner_id);
  table.add("set_active_owner_id", &set_active_owner_id, {"ownerId"});
  table.add("soft_delete_entity", &soft_delete_entity, {"entityType", "entityId", "reason"});
  table.add("list_trash_entries", &list_trash_entries);
  table.add("restore_entity", &restore_entity, {"trashId"});
  table.add("purge_trash_entry", &purge_trash_entry, {"trashId"});
}

}  // namespace fw
