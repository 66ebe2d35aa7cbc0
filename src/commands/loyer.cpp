#include "commands/loyer.hpp"

#include <map>
#include <tuple>

#include "commands/locataire.hpp"
#include "lib/command_table.hpp"
#include "services/owner_scope_service.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

struct MonthRow {
  std::int64_t id = 0;
  std::string mois;
  double montant_locataire = 0;
  double montant_caf = 0;
};
FW_RECORD(MonthRow, id, mois, montant_locataire, montant_caf)

}  // namespace

// Reads are strict (a NULL or a text where an amount belongs is an error, not
// a 0), every figure is rounded to the cent as it is computed, and the running
// balance is carried forward in memory: a fixed number of queries whatever the
// number of months, then one update per month.
Status recompute_month_totals(Database& db, std::int64_t locataire_id, std::string_view mois) {
  using Amounts = std::tuple<double, double, double>;
  FW_TRY_ASSIGN(tenant, db.query_one<Amounts>("SELECT loyer, charges, encours_initial FROM locataire WHERE id = ?1",
                                              locataire_id));
  const auto [loyer, charges, encours_initial] = tenant;
  const double base = loyer + charges;

  // Whole on its own, also when the caller has no transaction.
  Savepoint savepoint(db, "recompute_month_totals");
  FW_TRY(savepoint.begin());

  FW_TRY_ASSIGN(earlier,
                db.query_all<double>("SELECT reste_a_charge FROM loyer_mensuel WHERE locataire_id = ?1 AND mois < ?2",
                                     locataire_id, mois));
  double balance = 0;
  for (double reste : earlier) balance = round_cents(balance + reste);

  using Line = std::tuple<std::string, double>;
  FW_TRY_ASSIGN(lines, db.query_all<Line>("SELECT mois, montant FROM depense WHERE locataire_id = ?1 AND mois >= ?2",
                                          locataire_id, mois));
  std::map<std::string, double, std::less<>> expenses;
  for (const auto& [line_mois, montant] : lines) expenses[line_mois] = round_cents(expenses[line_mois] + montant);

  FW_TRY_ASSIGN(months, db.query_all<MonthRow>(R"sql(
    SELECT id, mois, montant_locataire, montant_caf
      FROM loyer_mensuel
     WHERE locataire_id = ?1 AND mois >= ?2
     ORDER BY mois)sql",
                                               locataire_id, mois));

  FW_TRY_ASSIGN(update, db.prepare(R"sql(
    UPDATE loyer_mensuel
       SET total_depenses = ?1, total_du = ?2, total_percu = ?3, reste_a_charge = ?4, encours_cumule = ?5
     WHERE id = ?6)sql"));
  for (const auto& month : months) {
    const auto found = expenses.find(month.mois);
    const double total_depenses = found == expenses.end() ? 0.0 : found->second;
    const double total_du = round_cents(total_depenses + base);
    const double total_percu = round_cents(month.montant_locataire + month.montant_caf);
    const double reste_a_charge = round_cents(total_du - total_percu);
    const double encours_cumule = round_cents((balance + encours_initial) + reste_a_charge);
    FW_TRY(update.bind_all(total_depenses, total_du, total_percu, reste_a_charge, encours_cumule, month.id));
    FW_TRY(update.step());
    FW_TRY(update.reset());
    balance = round_cents(balance + reste_a_charge);
  }
  return savepoint.release();
}

// ---- monthly rows ---------------------------------------------------------------

Result<std::vector<LoyerMensuel>> list_loyers(AppState& state, std::optional<std::int64_t> locataire_id,
                                              std::optional<std::string> mois) {
  if (mois) FW_TRY(validate_mois(*mois));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  return db->query_all<LoyerMensuel>(R"sql(
    SELECT l.id, l.locataire_id, t.nom, l.mois, l.montant_locataire, l.montant_caf, l.paiement_date,
           l.paiement_moyen, l.total_depenses, l.total_du, l.total_percu, l.reste_a_charge, l.encours_cumule,
           l.commentaire
      FROM loyer_mensuel l JOIN locataire t ON t.id = l.locataire_id
     WHERE t.owner_id = ?1 AND l.owner_id = ?1
       AND (?2 IS NULL OR l.locataire_id = ?2)
       AND (?3 IS NULL OR l.mois = ?3)
     ORDER BY l.mois DESC, t.nom, l.id)sql",
                                     owner, locataire_id, mois);
}

Result<void> upsert_loyer(AppState& state, LoyerForm form) {
  FW_TRY(validate_mois(form.mois));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_locataire(*db, form.locataire_id, owner));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(db->exec(R"sql(
    INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, paiement_date, paiement_moyen,
                               commentaire, owner_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)
    ON CONFLICT (locataire_id, mois) DO UPDATE
       SET montant_locataire = excluded.montant_locataire, montant_caf = excluded.montant_caf,
           paiement_date = excluded.paiement_date, paiement_moyen = excluded.paiement_moyen,
           commentaire = excluded.commentaire, owner_id = excluded.owner_id)sql",
                  form.locataire_id, form.mois, round_cents(form.montant_locataire), round_cents(form.montant_caf),
                  form.paiement_date, form.paiement_moyen, form.commentaire, owner));
  FW_TRY(recompute_month_totals(*db, form.locataire_id, form.mois));
  return tx.commit();
}

// ---- expense lines -----------------------------------------------------------------

Result<std::vector<Depense>> list_depenses(AppState& state, std::int64_t locataire_id, std::string mois) {
  FW_TRY(validate_mois(mois));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_locataire(*db, locataire_id, owner));
  return db->query_all<Depense>(
      "SELECT id, locataire_id, mois, label, montant FROM depense WHERE locataire_id = ?1 AND mois = ?2 "
      "ORDER BY label, id",
      locataire_id, mois);
}

Result<void> upsert_depense(AppState& state, DepenseForm form) {
  FW_TRY(validate_mois(form.mois));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_locataire(*db, form.locataire_id, owner));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  const double montant = round_cents(form.montant);
  if (form.id) {
    // Only the label and amount of the tenant's own line change; its month stays.
    FW_TRY(db->exec("UPDATE depense SET label = ?1, montant = ?2 WHERE id = ?3 AND locataire_id = ?4", form.label,
                    montant, *form.id, form.locataire_id));
  } else {
    // A line with the same label in that month is replaced and gets a new id.
    FW_TRY(db->exec("INSERT OR REPLACE INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, ?3, ?4)",
                    form.locataire_id, form.mois, form.label, montant));
  }
  FW_TRY(recompute_month_totals(*db, form.locataire_id, form.mois));
  return tx.commit();
}

Result<void> delete_depense(AppState& state, std::int64_t id, std::int64_t locataire_id, std::string mois) {
  FW_TRY(validate_mois(mois));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_locataire(*db, locataire_id, owner));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(db->exec("DELETE FROM depense WHERE id = ?1 AND locataire_id = ?2", id, locataire_id));
  FW_TRY(recompute_month_totals(*db, locataire_id, mois));
  return tx.commit();
}

void register_loyer_commands(CommandTable& table) {
  table.add("list_loyers", &list_loyers, {"locataireId", "mois"});
  table.add("upsert_loyer", &upsert_loyer, {"form"});
  table.add("list_depenses", &list_depenses, {"locataireId", "mois"});
  table.add("upsert_depense", &upsert_depense, {"form"});
  table.add("delete_depense", &delete_depense, {"id", "locataireId", "mois"});
}

}  // namespace fw
