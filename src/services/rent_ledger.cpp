#include "services/rent_ledger.hpp"

#include <map>
#include <string>

#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

namespace {

struct ExpenseLine {
  std::string mois;
  Money montant;
};
FW_RECORD(ExpenseLine, mois, montant)

struct MonthRow {
  std::int64_t id = 0;
  std::string mois;
  Money loyer_du;
  Money charges_du;
  Money montant_locataire;
  Money montant_caf;
};
FW_RECORD(MonthRow, id, mois, loyer_du, charges_du, montant_locataire, montant_caf)

}  // namespace

// Reads are strict (a NULL or a text where an amount belongs is an error, not
// a 0), amounts are whole cents, and the running balance is carried forward in
// memory: a fixed number of queries whatever the number of months, then one
// update per month.
Status recompute_month_totals(Database& db, std::int64_t locataire_id, std::string_view mois) {
  FW_TRY_ASSIGN(encours_initial,
                db.query_one<Money>("SELECT encours_initial FROM locataire WHERE id = ?1", locataire_id));

  // Whole on its own, also when the caller has no transaction.
  Savepoint savepoint(db, "recompute_month_totals");
  FW_TRY(savepoint.begin());

  FW_TRY_ASSIGN(earlier,
                db.query_all<Money>("SELECT reste_a_charge FROM loyer_mensuel WHERE locataire_id = ?1 AND mois < ?2",
                                    locataire_id, mois));
  Money balance;
  for (Money reste : earlier) balance += reste;

  FW_TRY_ASSIGN(lines,
                db.query_all<ExpenseLine>("SELECT mois, montant FROM depense WHERE locataire_id = ?1 AND mois >= ?2",
                                          locataire_id, mois));
  std::map<std::string, Money, std::less<>> expenses;
  for (const auto& line : lines) expenses[line.mois] += line.montant;

  FW_TRY_ASSIGN(months, db.query_all<MonthRow>(R"sql(
    SELECT id, mois, loyer_du, charges_du, montant_locataire, montant_caf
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
    const Money total_depenses = found == expenses.end() ? Money() : found->second;
    const Money total_du = total_depenses + (month.loyer_du + month.charges_du);
    const Money total_percu = month.montant_locataire + month.montant_caf;
    const Money reste_a_charge = total_du - total_percu;
    const Money encours_cumule = balance + encours_initial + reste_a_charge;
    FW_TRY(update.run(total_depenses, total_du, total_percu, reste_a_charge, encours_cumule, month.id));
    balance += reste_a_charge;
  }
  return savepoint.release();
}

Status set_recorded_dues(Database& db, std::int64_t locataire_id, std::string_view from_mois,
                         std::optional<Money> loyer, std::optional<Money> charges) {
  Savepoint savepoint(db, "set_recorded_dues");
  FW_TRY(savepoint.begin());
  FW_TRY(db.exec(R"sql(
    UPDATE loyer_mensuel
       SET loyer_du = COALESCE(?3, loyer_du), charges_du = COALESCE(?4, charges_du)
     WHERE locataire_id = ?1 AND mois >= ?2)sql",
                 locataire_id, from_mois, loyer, charges));
  FW_TRY(recompute_month_totals(db, locataire_id, from_mois));
  return savepoint.release();
}

}  // namespace fw
