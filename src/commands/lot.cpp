/*
 * Lists, creates, updates and trashes the lots of the active owner, and reports who occupies one.
 * Forms have their status and amounts checked before the connection is locked; the owner is then
 * resolved and the target building must be live and belong to that owner. Status is strict on the
 * way in, where unreadable text is refused, and lenient on the way out, where it reads as vacant.
 * Occupancy is worked out on request from the tenant, lease and monthly rent rows.
 */
#include "commands/lot.hpp"

#include <memory>

#include "db/lot_status.hpp"
#include "services/owner_scope_service.hpp"
#include "services/texts/lot.hpp"
#include "services/texts/shared.hpp"
#include "services/trash.hpp"
#include "util/money.hpp"
#include "util/text.hpp"

namespace fw {

// With no building id, the test on ?2 is true for each row and the lots of the owner's live
// buildings are returned together.
Result<std::vector<Lot>> list_lots(AppState& state, std::optional<std::int64_t> immeuble_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Lots of a deleted building drop out through the building's own mark.
  FW_TRY_ASSIGN(lots, db->query_all<Lot>(R"sql(
    SELECT l.id, l.immeuble_id, i.nom AS immeuble_nom, l.reference_code, COALESCE(l.type_lot, '') AS type_lot,
           COALESCE(l.surface, 0) AS surface, COALESCE(l.pieces, 0) AS pieces, COALESCE(l.dpe, '') AS dpe,
           COALESCE(l.loyer_cible, 0) AS loyer_cible, COALESCE(l.charges, 0) AS charges,
           COALESCE(CAST(l.statut AS TEXT), '') AS statut, COALESCE(l.commentaire, '') AS commentaire
      FROM lot l JOIN immeuble i ON i.id = l.immeuble_id
     WHERE l.deleted_at IS NULL AND l.owner_id = ?1 AND i.owner_id = ?1 AND i.deleted_at IS NULL
       AND (?2 IS NULL OR l.immeuble_id = ?2)
     ORDER BY i.nom COLLATE BINARY, l.reference_code COLLATE BINARY)sql",
                                         owner, immeuble_id));
  for (auto& lot : lots) {
    // Replaces the stored text by the code of the status it parses to, in the returned list only;
    // the row in the database keeps its text. Text that does not parse becomes Vacant instead of
    // failing the whole list.
    lot.statut = lot_status_code(parse_lot_status(lot.statut).value_or(LotStatus::Vacant));
  }
  return lots;
}

Result<std::int64_t> create_lot(AppState& state, LotForm form) {
  // Read before the owner, whose resolution may repair the settings.
  const auto status = parse_lot_status(form.statut);
  if (!status) return fail(std::string(kInvalidLotStatusText));
  FW_TRY(check_amounts({form.loyer_cible, form.charges}));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_row(*db, "immeuble", form.immeuble_id, owner, kForeignBuildingText));
  FW_TRY(db->exec(R"sql(
    INSERT INTO lot (immeuble_id, reference_code, type_lot, surface, pieces, dpe, loyer_cible, charges, statut,
                     commentaire, owner_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11))sql",
                  form.immeuble_id, form.reference_code, form.type_lot, form.surface, form.pieces, form.dpe,
                  form.loyer_cible, form.charges, lot_status_code(*status), form.commentaire, owner));
  // The connection is still held through `db`, and the insert is the last statement run on it, so
  // this is the new lot's id.
  return db->last_insert_rowid();
}

Result<void> update_lot(AppState& state, LotForm form) {
  if (!form.id) return fail(std::string(kMissingUpdateIdText));
  const auto status = parse_lot_status(form.statut);
  if (!status) return fail(std::string(kInvalidLotStatusText));
  FW_TRY(check_amounts({form.loyer_cible, form.charges}));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Checked on update too, since the form can move the lot to another building.
  FW_TRY(require_live_row(*db, "immeuble", form.immeuble_id, owner, kForeignBuildingText));
  // The lot's own id, owner and deletion mark are tested by the WHERE clause rather than by a
  // query beforehand. SQLite counts a matched row as changed even when its values stay the same,
  // so saving an unmodified form still succeeds.
  FW_TRY(db->exec(R"sql(
    UPDATE lot
       SET immeuble_id = ?1, reference_code = ?2, type_lot = ?3, surface = ?4, pieces = ?5, dpe = ?6,
           loyer_cible = ?7, charges = ?8, statut = ?9, commentaire = ?10, updated_at = CURRENT_TIMESTAMP
     WHERE id = ?11 AND owner_id = ?12 AND deleted_at IS NULL)sql",
                  form.immeuble_id, form.reference_code, form.type_lot, form.surface, form.pieces, form.dpe,
                  form.loyer_cible, form.charges, lot_status_code(*status), form.commentaire, *form.id, owner));
  // One statement: when it matched no row, nothing was written.
  if (db->changes() == 0) return fail(std::string(kLotNotFoundText));
  return {};
}

Result<void> delete_lot(AppState& state, std::int64_t id) {
  return delete_to_trash(state, "lot", "reference_code", id, kLotTrashNote, kLotGoneText);
}

// Arrears are the running balance of the tenant's latest month, else the tenant's initial balance,
// else 0. The last payment date comes from the latest month that has one: if 2024-03 has no date
// and 2024-02 has one, February's is returned. The lease is left-joined, so a tenant without one
// still counts as occupying the lot, with no entry date and a deposit of 0.
Result<LotOccupancy> get_lot_occupancy(AppState& state, std::int64_t lot_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Tells an unknown, foreign or deleted lot from an empty one; without it, those would be
  // reported as vacant below.
  FW_TRY(require_live_row(*db, "lot", lot_id, owner, kLotNotFoundText));

  // The live tenant with the highest id; months compare as text, latest first.
  FW_TRY_ASSIGN(tenancy, db->query_optional<LotOccupancy>(R"sql(
    SELECT t.lot_id, t.id AS tenant_id, t.nom AS tenant_name, b.date_debut AS entry_date,
           COALESCE(b.depot_garantie, 0) AS security_deposit,
           (SELECT m.paiement_date FROM loyer_mensuel m
             WHERE m.locataire_id = t.id AND m.paiement_date IS NOT NULL ORDER BY m.mois DESC LIMIT 1)
             AS last_payment_date,
           COALESCE((SELECT m.encours_cumule FROM loyer_mensuel m
                      WHERE m.locataire_id = t.id ORDER BY m.mois DESC LIMIT 1),
                    t.encours_initial, 0) AS current_arrears,
           b.date_fin AS last_rental_date
      FROM locataire t LEFT JOIN bail b ON b.locataire_id = t.id
     WHERE t.lot_id = ?1 AND t.owner_id = ?2 AND t.deleted_at IS NULL
     ORDER BY t.id DESC LIMIT 1)sql",
                                                          lot_id, owner));
  // No live tenant is a normal result, not an error: the record then carries the lot id alone, and
  // its other fields keep their defaults.
  if (tenancy) return std::move(*tenancy);
  LotOccupancy vacant;
  vacant.lot_id = lot_id;
  return vacant;
}

}  // namespace fw
