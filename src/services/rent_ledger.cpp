/*
 * Recomputes a tenant's monthly totals and running balance in loyer_mensuel, and rewrites the
 * tenant's rent periods in rent_period. MonthTotals keeps its statements prepared between tenants:
 * recompute checks the tenant and settles the transaction, then write reads the rows and updates
 * them month by month. set_recorded_dues changes stored months and recomputes them in one
 * savepoint, while set_rent_periods touches only rent_period and leaves stored months as they are.
 * Months are compared as text throughout, so their text order must be their date order.
 */
#include "services/rent_ledger.hpp"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "services/texts/shared.hpp"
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
  // Names the row in the updates and is the key under which a BookedPayment is looked up.
  std::int64_t id = 0;
  std::string mois;
  Money loyer_du;
  Money charges_du;
  Money montant_locataire;
  Money montant_caf;
};
FW_RECORD(MonthRow, id, mois, loyer_du, charges_du, montant_locataire, montant_caf)

struct PeriodFigures {
  // A period has no stored end: it lasts until the next from_month of the same tenant.
  std::string from_month;
  Money loyer;
  Money charges;
};
FW_RECORD(PeriodFigures, from_month, loyer, charges)

}  // namespace

// The first failing prepare ends the call, so a MonthTotals exists only with these five statements
// ready. It keeps a pointer to `db`, which must outlive it.
Result<MonthTotals> MonthTotals::prepare(Database& db, Atomicity atomicity) {
  FW_TRY_ASSIGN(encours_initial, db.prepare("SELECT encours_initial FROM locataire WHERE id = ?1"));
  FW_TRY_ASSIGN(earlier, db.prepare("SELECT reste_a_charge FROM loyer_mensuel WHERE locataire_id = ?1 AND mois < ?2"));
  FW_TRY_ASSIGN(lines, db.prepare("SELECT mois, montant FROM depense WHERE locataire_id = ?1 AND mois >= ?2"));
  FW_TRY_ASSIGN(months, db.prepare(R"sql(
    SELECT id, mois, loyer_du, charges_du, montant_locataire, montant_caf
      FROM loyer_mensuel
     WHERE locataire_id = ?1 AND mois >= ?2
     ORDER BY mois)sql"));
  FW_TRY_ASSIGN(update, db.prepare(R"sql(
    UPDATE loyer_mensuel
       SET total_depenses = ?1, total_du = ?2, total_percu = ?3, reste_a_charge = ?4, encours_cumule = ?5
     WHERE id = ?6)sql"));
  return MonthTotals(db, atomicity, std::move(encours_initial), std::move(earlier), std::move(lines), std::move(months),
                     std::move(update));
}

MonthTotals::MonthTotals(Database& db, Atomicity atomicity, Statement encours_initial, Statement earlier,
                         Statement lines, Statement months, Statement update)
    : db_(&db),
      atomicity_(atomicity),
      encours_initial_(std::move(encours_initial)),
      earlier_(std::move(earlier)),
      lines_(std::move(lines)),
      months_(std::move(months)),
      update_(std::move(update)) {}

// An unknown tenant fails before anything is written. Only months from `mois` on are visited, so a
// booking for an earlier month would not be written: `mois` must not be later than the first
// booked month.
Status MonthTotals::recompute(std::int64_t locataire_id, std::string_view mois, const BookedPayments& booked) {
  FW_TRY_ASSIGN(tenant, encours_initial_.first<Money>(locataire_id));
  if (!tenant) return fail(std::string(kLocataireIntrouvable));
  if (atomicity_ == kInCallersTransaction) return write(locataire_id, mois, *tenant, booked);
  // Whole on its own, also when the caller has no transaction.
  Savepoint savepoint(*db_, "recompute_month_totals");
  FW_TRY(savepoint.begin());
  // An error here returns before release(), so the savepoint is never released with only some of
  // the months updated.
  FW_TRY(write(locataire_id, mois, *tenant, booked));
  return savepoint.release();
}

// Reads are strict (a NULL or a text where an amount belongs is an error, not
// a 0), amounts are whole cents, and the running balance is carried forward in
// memory: a fixed number of queries whatever the number of months, then one
// update per month.
Status MonthTotals::write(std::int64_t locataire_id, std::string_view mois, Money encours_initial,
                          const BookedPayments& booked) {
  // The balance starts from the stored reste_a_charge of the earlier months, which must therefore
  // be up to date already; with no earlier month it stays zero.
  FW_TRY_ASSIGN(earlier, earlier_.all<Money>(locataire_id, mois));
  Money balance;
  for (Money reste : earlier) balance += reste;

  FW_TRY_ASSIGN(lines, lines_.all<ExpenseLine>(locataire_id, mois));
  std::map<std::string, Money, std::less<>> expenses;
  // Several expenses of one month add up under its key.
  for (const auto& line : lines) expenses[line.mois] += line.montant;

  // The rows are all in memory before the first update, and their order by month is what makes the
  // carried balance right.
  FW_TRY_ASSIGN(months, months_.all<MonthRow>(locataire_id, mois));
  for (const auto& month : months) {
    const auto found = expenses.find(month.mois);
    const auto booking = booked.find(month.id);
    const Money total_depenses = found == expenses.end() ? Money() : found->second;
    const Money total_du = total_depenses + (month.loyer_du + month.charges_du);
    // The row still holds the share from before the bookings, so a booked share replaces it here
    // and is stored by the same update as the totals.
    const Money montant_locataire =
        booking == booked.end() ? month.montant_locataire : booking->second.montant_locataire;
    const Money total_percu = montant_locataire + month.montant_caf;
    const Money reste_a_charge = total_du - total_percu;
    // For example, with an opening balance of 50, earlier remainders of 80, dues of 700 + 50,
    // expenses of 30 and payments of 500 + 200, the month owes 780 - 700 = 80 and its
    // encours_cumule is 80 + 50 + 80 = 210.
    const Money encours_cumule = balance + encours_initial + reste_a_charge;
    if (booking == booked.end()) {
      FW_TRY(update_.run(total_depenses, total_du, total_percu, reste_a_charge, encours_cumule, month.id));
    } else {
      // Prepared once and kept for later months and tenants; a run without bookings never needs
      // it.
      if (!update_booked_) {
        FW_TRY_ASSIGN(statement, db_->prepare(kBookedMonthUpdateSql));
        update_booked_ = std::make_unique<Statement>(std::move(statement));
      }
      const BookedPayment& payment = booking->second;
      // The arguments follow the numbering of kBookedMonthUpdateSql: the id is ?6, before the
      // payment's three values.
      FW_TRY(update_booked_->run(total_depenses, total_du, total_percu, reste_a_charge, encours_cumule, month.id,
                                 payment.montant_locataire, payment.paiement_date, payment.paiement_moyen));
    }
    // The opening balance stays out of the carried sum, since it is added anew for each month; in
    // the example above the next month starts from 160.
    balance += reste_a_charge;
  }
  return {};
}

Status recompute_month_totals(Database& db, std::int64_t locataire_id, std::string_view mois) {
  FW_TRY_ASSIGN(totals, MonthTotals::prepare(db));
  return totals.recompute(locataire_id, mois);
}

// The new dues and the totals derived from them are released together, so a failed recomputation
// does not leave dues released without their totals.
Status set_recorded_dues(Database& db, std::int64_t locataire_id, std::string_view from_mois,
                         std::optional<Money> loyer, std::optional<Money> charges) {
  Savepoint savepoint(db, "set_recorded_dues");
  FW_TRY(savepoint.begin());
  // An absent amount is bound as NULL, and COALESCE then keeps what each month has.
  FW_TRY(db.exec(R"sql(
    UPDATE loyer_mensuel
       SET loyer_du = COALESCE(?3, loyer_du), charges_du = COALESCE(?4, charges_du)
     WHERE locataire_id = ?1 AND mois >= ?2)sql",
                 locataire_id, from_mois, loyer, charges));
  FW_TRY(recompute_month_totals(db, locataire_id, from_mois));
  return savepoint.release();
}

Status set_rent_periods(Database& db, std::int64_t locataire_id, std::string_view from_mois, std::optional<Money> loyer,
                        std::optional<Money> charges) {
  Savepoint savepoint(db, "set_rent_periods");
  FW_TRY(savepoint.begin());
  FW_TRY_ASSIGN(
      periods, db.query_all<PeriodFigures>("SELECT from_month, loyer, charges FROM rent_period WHERE locataire_id = ?1 "
                                           "ORDER BY from_month",
                                           locataire_id));
  // Relies on the query's ORDER BY: the first match splits the periods into those kept and those
  // rewritten.
  const auto later = std::ranges::find_if(periods, [&](const PeriodFigures& p) { return p.from_month >= from_mois; });
  // Points into `periods`, which must stay unchanged until the loop below has compared against it.
  const PeriodFigures* before = later == periods.begin() ? nullptr : &*(later - 1);
  // The periods from the month on, the first one starting there: a copy of the
  // one in effect then, or of the tenant's own figures when none is.
  std::vector<PeriodFigures> from_on(later, periods.end());
  // When a period already starts at this month it is reused, so no second one is made for the same
  // start.
  if (from_on.empty() || from_on.front().from_month != from_mois) {
    PeriodFigures start{std::string(from_mois), {}, {}};
    if (before) {
      start.loyer = before->loyer;
      start.charges = before->charges;
    } else {
      // With no earlier period, the tenant's own figures apply; the query returns the month as
      // from_month to fill the same record.
      FW_TRY_ASSIGN(own,
                    db.query_one<PeriodFigures>("SELECT ?2 AS from_month, loyer, charges FROM locataire WHERE id = ?1",
                                                locataire_id, from_mois));
      start = std::move(own);
    }
    from_on.insert(from_on.begin(), std::move(start));
  }
  // The later periods are already copied to memory, so they can be deleted and inserted again
  // without the merged ones.
  FW_TRY(db.exec("DELETE FROM rent_period WHERE locataire_id = ?1 AND from_month >= ?2", locataire_id, from_mois));
  FW_TRY_ASSIGN(
      insert, db.prepare("INSERT INTO rent_period (locataire_id, from_month, loyer, charges) VALUES (?1, ?2, ?3, ?4)"));
  const PeriodFigures* previous = before;
  for (PeriodFigures& period : from_on) {
    if (loyer) period.loyer = *loyer;
    if (charges) period.charges = *charges;
    // For example, with 600/50 from 2024-01 and 620/50 from 2024-06, a rent of 620 from 2024-03
    // inserts 620/50 at 2024-03 and skips 2024-06, now identical. `previous` stays on the last
    // period kept, so a run of equal periods collapses into its first.
    if (previous && previous->loyer == period.loyer && previous->charges == period.charges) continue;
    FW_TRY(insert.run(locataire_id, period.from_month, period.loyer, period.charges));
    previous = &period;
  }
  return savepoint.release();
}

}  // namespace fw
