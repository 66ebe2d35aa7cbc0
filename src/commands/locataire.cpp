/*
 * Lists, creates, updates and trashes the tenants of the active owner. The two form writers check
 * amounts before locking the connection, then resolve the owner and open an immediate transaction
 * in which the lot check, the row write and the audit call run before the commit. An update also
 * compares the stored rent and charges with the typed ones, and passes a difference on to the
 * recorded months and rent periods. Deletion is left to the shared trash routine.
 */
#include "commands/locataire.hpp"

#include "services/audit_service.hpp"
#include "services/owner_scope_service.hpp"
#include "services/rent_ledger.hpp"
#include "services/texts/locataire.hpp"
#include "services/texts/shared.hpp"
#include "services/trash.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

// The lot must be one of the owner's live lots, and no live tenant of the owner
// other than `self` may hold it. No lot means nothing to check.
Status check_lot(Database& db, std::int64_t owner, std::optional<std::int64_t> lot_id, std::optional<std::int64_t> self,
                 std::string_view taken_text) {
  if (!lot_id) return {};
  // Ownership is tested before the count: a foreign lot may have no holder among this owner's
  // tenants, so a count of 0 alone would let it through.
  FW_TRY(require_live_row(db, "lot", *lot_id, owner, kLotForeign));
  // With `self` = 7, a lot held only by tenant 7 counts 0 and passes, while one held by tenant 9
  // counts 1 and is refused. On creation `self` is none, so no tenant is left out of the count.
  FW_TRY_ASSIGN(holders, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM locataire
     WHERE lot_id = ?1 AND owner_id = ?2 AND deleted_at IS NULL AND (?3 IS NULL OR id <> ?3))sql",
                                                    *lot_id, owner, self));
  if (holders > 0) return fail(std::string(taken_text));
  return {};
}

Status check_form_amounts(const LocataireForm& form) {
  // An absent caf_fixe counts as 0 here only to be checked; the writers still store it as absent.
  return check_amounts({form.loyer, form.charges, form.caf_fixe.value_or(0), form.encours_initial});
}

// The figures as stored before the update, kept to tell whether the lot, the rent or the charges
// really change.
struct TenantBefore {
  std::optional<std::int64_t> lot_id;
  Money loyer;
  Money charges;
};
FW_RECORD(TenantBefore, lot_id, loyer, charges)

// The figure when the form changes it, none when it stays.
std::optional<Money> changed(Money before, double typed) {
  // The comparison is between Money values, not raw doubles: 500 typed over a stored 500.00 gives
  // none, 520 gives 520.00. A figure that does not convert gives none as well.
  const auto after = Money::from_euros(typed);
  if (!after || *after == before) return std::nullopt;
  return after;
}

}  // namespace

Result<std::vector<Locataire>> list_locataires(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Plain byte order on the name: upper-case initials come first.
  return db->query_all<Locataire>(R"sql(
    SELECT id, nom, COALESCE(adresse, '') AS adresse, COALESCE(codepostal, '') AS codepostal,
           COALESCE(ville, '') AS ville, COALESCE(logement, '') AS logement, lot_id, COALESCE(email, '') AS email,
           COALESCE(telephone, '') AS telephone, loyer, charges, caf_fixe, encours_initial, bailleur_id
      FROM locataire
     WHERE deleted_at IS NULL AND owner_id = ?1
     ORDER BY nom)sql",
                                  owner);
}

Result<std::int64_t> create_locataire(AppState& state, LocataireForm form) {
  FW_TRY(check_form_amounts(form));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // Checked inside the immediate transaction, which already holds the write lock, so no other
  // connection can give the lot to someone between the count and the insert.
  FW_TRY(check_lot(*db, owner, form.lot_id, std::nullopt, kLotTakenOnCreate));
  FW_TRY(db->exec(R"sql(
    INSERT INTO locataire (nom, adresse, codepostal, ville, logement, lot_id, email, telephone,
                           loyer, charges, caf_fixe, encours_initial, owner_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13))sql",
                  form.nom, form.adresse, form.codepostal, form.ville, form.logement, form.lot_id, form.email,
                  form.telephone, form.loyer, form.charges, form.caf_fixe, form.encours_initial, owner));
  // Read right after the insert, because a later insert on this connection would replace the
  // value.
  const std::int64_t id = db->last_insert_rowid();
  log_audit(*db, "CREATE", "locataire", id, form.nom, "");
  FW_TRY(tx.commit());
  return id;
}

Result<void> update_locataire(AppState& state, LocataireForm form, std::optional<std::string> depuis_mois) {
  if (!form.id) return fail(std::string(kMissingUpdateIdText));
  const std::int64_t id = *form.id;
  FW_TRY(check_form_amounts(form));
  if (depuis_mois) FW_TRY(validate_mois(*depuis_mois));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // Unknown, foreign and deleted tenants are refused before any write or audit.
  FW_TRY(require_live_locataire(*db, id, owner));
  // Must run before the UPDATE below; afterwards it would return the new figures and no change
  // would be seen.
  FW_TRY_ASSIGN(before, db->query_one<TenantBefore>("SELECT lot_id, loyer, charges FROM locataire WHERE id = ?1", id));
  // The lot rules apply to a change of lot: a tenant keeps its own lot even
  // once that lot is deleted, so its other fields stay editable.
  if (form.lot_id != before.lot_id) FW_TRY(check_lot(*db, owner, form.lot_id, id, kLotTakenOnUpdate));
  FW_TRY(db->exec(R"sql(
    UPDATE locataire
       SET nom = ?1, adresse = ?2, codepostal = ?3, ville = ?4, logement = ?5, lot_id = ?6, email = ?7,
           telephone = ?8, loyer = ?9, charges = ?10, caf_fixe = ?11, encours_initial = ?12,
           updated_at = CURRENT_TIMESTAMP
     WHERE id = ?13 AND owner_id = ?14 AND deleted_at IS NULL)sql",
                  form.nom, form.adresse, form.codepostal, form.ville, form.logement, form.lot_id, form.email,
                  form.telephone, form.loyer, form.charges, form.caf_fixe, form.encours_initial, id, owner));
  const auto loyer = changed(before.loyer, form.loyer);
  const auto charges = changed(before.charges, form.charges);
  if (loyer || charges) {
    // Without a given month the change starts in the current one: a local date of 2024-03-15 gives
    // "2024-03".
    const std::string from = depuis_mois.value_or(local_today().substr(0, 7));
    // Only the figure that changed is passed on; the other goes as none. Both calls take the same
    // month, which keeps recorded months and periods in step, and they share the transaction with
    // the tenant's row.
    FW_TRY(set_recorded_dues(*db, id, from, loyer, charges));
    FW_TRY(set_rent_periods(*db, id, from, loyer, charges));
  }
  log_audit(*db, "UPDATE", "locataire", id, form.nom, "");
  FW_TRY(tx.commit());
  return {};
}

Result<void> delete_locataire(AppState& state, std::int64_t id) {
  return delete_to_trash(state, "locataire", "nom", id, kLocataireTrashNote, kLocataireGoneText);
}

}  // namespace fw
