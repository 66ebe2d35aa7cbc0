/*
 * Reads and writes the tenants' monthly payments and expense lines, and lists their rent periods.
 * Writers validate the month and convert the amounts first, then lock the connection, resolve the
 * owner and require a live tenant. The row change and the recomputation of that month's totals
 * then share one immediate transaction, so stored totals do not lag behind the payments and
 * expenses they come from. Readers return the stored figures without recomputing them.
 */
#include "commands/loyer.hpp"

#include <map>

#include "services/owner_scope_service.hpp"
#include "services/rent_ledger.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"

namespace fw {

// ---- monthly rows ---------------------------------------------------------------

Result<std::vector<LoyerMensuel>> list_loyers(AppState& state, std::optional<std::int64_t> locataire_id,
                                              std::optional<std::string> mois) {
  if (mois) FW_TRY(validate_mois(*mois));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // A filter not given is a constant test, so that the planner can use the
  // tenant and month indexes for the ones given.
  std::string sql = R"sql(
    SELECT l.id, l.locataire_id, t.nom AS loc_nom, l.mois, l.montant_locataire, l.montant_caf, l.paiement_date,
           l.paiement_moyen, l.total_depenses, l.total_du, l.total_percu, l.reste_a_charge, l.encours_cumule,
           l.commentaire, l.loyer_du, l.charges_du
      FROM loyer_mensuel l JOIN locataire t ON t.id = l.locataire_id
     WHERE t.owner_id = ?1 AND l.owner_id = ?1)sql";
  // Both variants mention ?2, so the statement has the same three parameters whichever filters are
  // given. An absent filter is bound as null, which makes "?2 IS NULL" true and keeps the rows.
  sql += locataire_id ? " AND l.locataire_id = ?2" : " AND ?2 IS NULL";
  sql += mois ? " AND l.mois = ?3" : " AND ?3 IS NULL";
  sql += " ORDER BY l.mois DESC, t.nom, l.id";
  return db->query_all<LoyerMensuel>(sql, owner, locataire_id, mois);
}

Result<std::vector<RentPeriod>> list_rent_periods(AppState& state, std::optional<std::int64_t> locataire_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  std::string sql = R"sql(
    SELECT p.locataire_id, p.from_month, p.loyer, p.charges
      FROM rent_period p JOIN locataire t ON t.id = p.locataire_id
     WHERE t.owner_id = ?1)sql";
  sql += locataire_id ? " AND p.locataire_id = ?2" : " AND ?2 IS NULL";
  // An empty from_month sorts before any "YYYY-MM" text, so a tenant's earliest period comes
  // first.
  sql += " ORDER BY p.locataire_id, p.from_month";
  return db->query_all<RentPeriod>(sql, owner, locataire_id);
}

Result<void> upsert_loyer(AppState& state, LoyerForm form) {
  FW_TRY(validate_mois(form.mois));
  // Converted before the lock and the transaction, so an amount that is refused leaves the
  // database untouched.
  FW_TRY_ASSIGN(montant_locataire, Money::from_input(form.montant_locataire));
  FW_TRY_ASSIGN(montant_caf, Money::from_input(form.montant_caf));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_locataire(*db, form.locataire_id, owner));
  // Nothing received is no payment: the month keeps no payment date, which a
  // later bank booking then sets to its transfer's date.
  const bool nothing_received = montant_locataire.is_zero() && montant_caf.is_zero();
  // Both amounts must be zero for the date to be dropped: 0 and 0 stores none even if the form has
  // a date, while 0 and 210 keeps the form's date.
  const std::optional<std::string> paiement_date = nothing_received ? std::nullopt : form.paiement_date;
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // A tenant has one row per month, so saving the same month again overwrites its payment fields.
  // The derived totals are not written here; the recomputation below takes care of them.
  FW_TRY(db->exec(R"sql(
    INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, paiement_date, paiement_moyen,
                               commentaire, owner_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
    ON CONFLICT (locataire_id, mois) DO UPDATE
       SET montant_locataire = excluded.montant_locataire, montant_caf = excluded.montant_caf,
           paiement_date = excluded.paiement_date, paiement_moyen = excluded.paiement_moyen,
           commentaire = excluded.commentaire, owner_id = excluded.owner_id)sql",
                  form.locataire_id, form.mois, montant_locataire, montant_caf, paiement_date, form.paiement_moyen,
                  form.commentaire, owner));
  FW_TRY(recompute_month_totals(*db, form.locataire_id, form.mois));
  return tx.commit();
}

// ---- expense lines -----------------------------------------------------------------

Result<std::vector<Depense>> list_depenses(AppState& state, std::int64_t locataire_id, std::string mois) {
  FW_TRY(validate_mois(mois));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // The query below filters on the tenant alone, so this check is what limits the lines to the
  // active owner's tenants.
  FW_TRY(require_live_locataire(*db, locataire_id, owner));
  return db->query_all<Depense>(
      "SELECT id, locataire_id, mois, label, montant FROM depense WHERE locataire_id = ?1 AND mois = ?2 "
      "ORDER BY label, id",
      locataire_id, mois);
}

Result<void> upsert_depense(AppState& state, DepenseForm form) {
  FW_TRY(validate_mois(form.mois));
  FW_TRY_ASSIGN(montant, Money::from_input(form.montant));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_locataire(*db, form.locataire_id, owner));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // An id selects an edit in place, which keeps the line's id; no id means an insert.
  if (form.id) {
    // Only the label and amount of the tenant's own line change; its month stays.
    FW_TRY(db->exec("UPDATE depense SET label = ?1, montant = ?2 WHERE id = ?3 AND locataire_id = ?4", form.label,
                    montant, *form.id, form.locataire_id));
  } else {
    // A line with the same label in that month is replaced and gets a new id.
    FW_TRY(db->exec("INSERT OR REPLACE INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, ?3, ?4)",
                    form.locataire_id, form.mois, form.label, montant));
  }
  // Runs after the line is written, inside the same transaction, so that the totals take in the
  // new amount and are committed with it.
  FW_TRY(recompute_month_totals(*db, form.locataire_id, form.mois));
  return tx.commit();
}

Result<void> delete_depense(AppState& state, std::int64_t id, std::int64_t locataire_id, std::string mois) {
  FW_TRY(validate_mois(mois));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_locataire(*db, locataire_id, owner));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // The tenant was checked above but the line was not, so the tenant id in the condition stops the
  // id of another tenant's line from being deleted. An id that matches nothing removes nothing and
  // is not an error.
  FW_TRY(db->exec("DELETE FROM depense WHERE id = ?1 AND locataire_id = ?2", id, locataire_id));
  FW_TRY(recompute_month_totals(*db, locataire_id, mois));
  return tx.commit();
}

}  // namespace fw
