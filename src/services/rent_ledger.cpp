#include "services/rent_ledger.hpp"

#include <map>
#include <tuple>

#include "util/money.hpp"
#include "util/record.hpp"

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

}  // namespace fw
