#pragma once
// The rent ledger: each month's totals and the tenant's running balance.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "util/money.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// Derives the figures of the tenant's month `mois` and of every later month,
// each from the rent and charges it records (`loyer_du`, `charges_du`), with
// the tenant's opening balance. Runs on the caller's hold of the connection;
// all of it or none of it is written.
Status recompute_month_totals(Database& db, std::int64_t locataire_id, std::string_view mois);

// A month's payment as a run of bank bookings leaves it, written with the
// month's totals: the tenant's share, the payment day the bookings gave it
// (none keeps the stored one) and the method for a month that has none.
struct BookedPayment {
  Money montant_locataire;
  std::optional<std::string> paiement_date;
  std::string paiement_moyen;
};
using BookedPayments = std::unordered_map<std::int64_t, BookedPayment>;  // by month row id

// The write of a booked month: ?1..?5 its totals (total_depenses, total_du,
// total_percu, reste_a_charge, encours_cumule), ?6 its id, ?7..?9 the payment.
inline constexpr std::string_view kBookedMonthUpdateSql = R"sql(
    UPDATE loyer_mensuel
       SET total_depenses = ?1, total_du = ?2, total_percu = ?3, reste_a_charge = ?4, encours_cumule = ?5,
           montant_locataire = ?7, paiement_date = COALESCE(?8, paiement_date),
           paiement_moyen = CASE WHEN paiement_moyen IS NULL OR paiement_moyen = '' THEN ?9
                                 ELSE paiement_moyen END
     WHERE id = ?6)sql";

// The same, its statements prepared once for a run over many tenants (bank
// matching recomputes every tenant it paid at the end of its run, with the
// payments it booked into the months).
class MonthTotals {
 public:
  // Each recomputation whole on its own (a savepoint), or, for a run inside a
  // transaction that an error rolls back whole, without one of its own.
  enum Atomicity { kWholeOnItsOwn, kInCallersTransaction };
  static Result<MonthTotals> prepare(Database& db, Atomicity atomicity = kWholeOnItsOwn);
  Status recompute(std::int64_t locataire_id, std::string_view mois, const BookedPayments& booked = {});

 private:
  MonthTotals(Database& db, Atomicity atomicity, Statement encours_initial, Statement earlier, Statement lines,
              Statement months, Statement update);
  Status write(std::int64_t locataire_id, std::string_view mois, Money encours_initial, const BookedPayments& booked);

  Database* db_;
  Atomicity atomicity_;
  Statement encours_initial_;
  Statement earlier_;
  Statement lines_;
  Statement months_;
  Statement update_;
  std::unique_ptr<Statement> update_booked_;  // prepared for the first booked month
};

// Gives the tenant's stored months from `from_mois` on the rent and charges
// given (either may stay as each month has it) and recomputes them: the
// months an action names, never the earlier ones.
Status set_recorded_dues(Database& db, std::int64_t locataire_id, std::string_view from_mois,
                         std::optional<Money> loyer, std::optional<Money> charges);

// Gives the tenant's periods from `from_mois` on the rent and charges given
// (either may stay as each period has it): a period starts at that month, the
// later ones take the figures given, and a period with the same figures as
// the one before it is merged into it. The months before keep their periods;
// a month row made later for any month records its period's figures.
Status set_rent_periods(Database& db, std::int64_t locataire_id, std::string_view from_mois, std::optional<Money> loyer,
                        std::optional<Money> charges);

}  // namespace fw
