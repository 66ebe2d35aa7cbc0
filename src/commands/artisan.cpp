/*
 * Reads and changes the contractors' register. Each command takes the connection, works on it
 * until it returns, and passes on the first error. Saving covers both creation and editing, told
 * apart by the form's id, while figures and details are left to the services.
 */
#include "commands/artisan.hpp"

#include "services/owner_scope_service.hpp"

namespace fw {

Result<std::vector<Artisan>> list_artisans(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // NOCASE ignores case for ASCII letters only: "dupont" sorts beside "Dupont", but a name
  // starting with "É" comes after "Z".
  return db->query_all<Artisan>("SELECT " + std::string(kArtisanColumns) + " FROM artisan ORDER BY nom COLLATE NOCASE");
}

Result<std::int64_t> save_artisan(AppState& state, ArtisanForm form) {
  // Checked before the connection is taken. A form without a rating passes; 0 and 6 are refused.
  if (form.rating && (*form.rating < 1 || *form.rating > 5)) return fail(std::string(kRatingRangeText));
  FW_TRY_ASSIGN(db, lock_connection(state));
  if (form.id) {
    FW_TRY(db->exec(R"sql(
      UPDATE artisan
         SET nom = ?1, specialite = ?2, telephone = ?3, email = ?4, siret = ?5, assurance = ?6, rib = ?7,
             rating = ?8, rating_comment = ?9, notes = ?10, updated_at = CURRENT_TIMESTAMP
       WHERE id = ?11)sql",
                    form.nom, form.specialite, form.telephone, form.email, form.siret, form.assurance, form.rib,
                    form.rating, form.rating_comment, form.notes, *form.id));
    // One statement: when it matched no row, nothing was written.
    if (db->changes() == 0) return fail(std::string(kArtisanIntrouvableText));
    // The update leaves owner_id alone, so editing under another active owner does not move the
    // contractor.
    return *form.id;
  }
  // The register is shared; the owner only places the contractor's documents in the owner's lists.
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(db->exec(R"sql(
    INSERT INTO artisan (nom, specialite, telephone, email, siret, assurance, rib, rating, rating_comment, notes,
                         owner_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11))sql",
                  form.nom, form.specialite, form.telephone, form.email, form.siret, form.assurance, form.rib,
                  form.rating, form.rating_comment, form.notes, owner));
  // Read while the connection is still held, so it is the id of the insert above.
  return db->last_insert_rowid();
}

// An id that matches no row is not an error here, unlike in save_artisan.
Result<void> delete_artisan(AppState& state, std::int64_t id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Outright: works keep going without the contractor, its document rows go, the stored files stay.
  return db->exec("DELETE FROM artisan WHERE id = ?1", id);
}

Result<std::vector<ContractorStats>> get_contractor_stats(AppState& state, std::optional<std::int64_t> contractor_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return query_contractor_stats(*db, contractor_id);
}

Result<ContractorDetails> get_contractor_details(AppState& state, std::int64_t contractor_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  return compute_contractor_details(*db, contractor_id);
}

}  // namespace fw
