#include "commands/owners.hpp"

#include "services/audit_service.hpp"
#include "services/config_store.hpp"
#include "services/owner_scope_service.hpp"

namespace fw {

namespace {

constexpr std::string_view kOwnerNotFound = "Bailleur introuvable.";

}  // namespace

Result<std::vector<Owner>> list_owners(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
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
    id = db->last_insert_rowid();
  }
  log_audit(*db, "UPSERT", "owner", id, "Owner", "");
  FW_TRY(tx.commit());
  return id;
}

Result<std::optional<std::int64_t>> get_active_owner_id(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  auto value = db->query_one<std::string>("SELECT value FROM app_config WHERE key='active_owner_id'");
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

}  // namespace fw
