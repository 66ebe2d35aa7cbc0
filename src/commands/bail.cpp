#include "commands/bail.hpp"

#include "services/owner_scope_service.hpp"
#include "util/money.hpp"

namespace fw {

Result<Bail> get_bail(AppState& state, std::int64_t locataire_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_locataire(*db, locataire_id, owner));
  // Each column is read by its own storage class: a value of another class
  // fails the read, under the column's own name. An empty deposit reads as 0
  // and an empty notice as 3; an empty tenant id or yearly-revision flag fails.
  FW_TRY_ASSIGN(stored, db->query_optional<Bail>(R"sql(
    SELECT id, locataire_id, type_bail, date_debut, date_fin, date_revision_anniversaire, indice_irl_reference,
           duree_mois, COALESCE(depot_garantie, 0.0) AS depot_garantie, caution, revision_annuelle,
           COALESCE(preavis_mois, 3) AS preavis_mois, garant_nom, garant_email, garant_telephone, notes
      FROM bail
     WHERE locataire_id = ?1 AND owner_id = ?2)sql",
                                                 locataire_id, owner));
  if (stored) return std::move(*stored);
  Bail default_lease;
  default_lease.locataire_id = locataire_id;
  return default_lease;
}

Result<void> save_bail(AppState& state, Bail bail) {
  FW_TRY(check_amounts({bail.depot_garantie}));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_locataire(*db, bail.locataire_id, owner));
  // One statement, keyed by the tenant: the record's own id plays no part.
  return db->exec(R"sql(
    INSERT INTO bail (locataire_id, type_bail, date_debut, date_fin, date_revision_anniversaire, indice_irl_reference,
                      duree_mois, depot_garantie, caution, revision_annuelle, preavis_mois, garant_nom, garant_email,
                      garant_telephone, notes, owner_id, updated_at)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15, ?16, CURRENT_TIMESTAMP)
    ON CONFLICT(locataire_id) DO UPDATE SET
      type_bail = excluded.type_bail, date_debut = excluded.date_debut, date_fin = excluded.date_fin,
      date_revision_anniversaire = excluded.date_revision_anniversaire,
      indice_irl_reference = excluded.indice_irl_reference, duree_mois = excluded.duree_mois,
      depot_garantie = excluded.depot_garantie, caution = excluded.caution,
      revision_annuelle = excluded.revision_annuelle, preavis_mois = excluded.preavis_mois,
      garant_nom = excluded.garant_nom, garant_email = excluded.garant_email,
      garant_telephone = excluded.garant_telephone, notes = excluded.notes, owner_id = excluded.owner_id,
      updated_at = CURRENT_TIMESTAMP)sql",
                  bail.locataire_id, bail.type_bail, bail.date_debut, bail.date_fin, bail.date_revision_anniversaire,
                  bail.indice_irl_reference, bail.duree_mois, bail.depot_garantie, bail.caution, bail.revision_annuelle,
                  bail.preavis_mois, bail.garant_nom, bail.garant_email, bail.garant_telephone, bail.notes, owner);
}

Result<std::vector<BailOption>> list_bail_options(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Deleted lots and buildings still name the lot; a missing one leaves the label empty.
  return db->query_all<BailOption>(R"sql(
    SELECT b.id AS bail_id, loc.id AS locataire_id, loc.nom AS locataire_nom,
           CASE WHEN i.nom IS NULL OR l.reference_code IS NULL THEN ''
                ELSE i.nom || ' • ' || l.reference_code END AS lot_label,
           b.date_debut, b.date_fin
      FROM bail b
      JOIN locataire loc ON loc.id = b.locataire_id
      LEFT JOIN lot l ON l.id = loc.lot_id
      LEFT JOIN immeuble i ON i.id = l.immeuble_id
     WHERE loc.deleted_at IS NULL AND b.owner_id = ?1 AND loc.owner_id = ?1
     ORDER BY loc.nom COLLATE NOCASE, b.id)sql",
                                   owner);
}

}  // namespace fw
