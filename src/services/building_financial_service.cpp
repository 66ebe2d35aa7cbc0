/*
 * Computes a building's money figures in two stages: SQL sums rents, charges, arrears and works as
 * whole cents, then Money finishes the arithmetic, leaving doubles for monthly shares and rates.
 * The financial figures are plain arithmetic on costs and income handed in, while the statistics
 * and the works-adjusted figures query for themselves. Their incomes can differ for one building,
 * since the adjusted figures also count tenants on deleted lots.
 */
#include "services/building_financial_service.hpp"

#include <fmt/format.h>

#include <string>

#include "services/texts/shared.hpp"

namespace fw {

namespace {

struct LotCounts {
  std::int64_t total = 0;
  std::int64_t occupied = 0;
};
FW_RECORD(LotCounts, total, occupied)

Money yearly_charges(const BuildingCosts& costs) {
  // The loan is left out: the yields need these charges without it, and each cashflow subtracts it
  // separately.
  return costs.taxe_fonciere_annuelle + costs.assurance_pno_annuelle + costs.charges_non_recuperables_annuelles;
}

// A percent of the building's value, 0 without a value.
double percent_of(Money amount, Money base) { return base.is_positive() ? amount.euros() / base.euros() * 100.0 : 0.0; }

}  // namespace

Result<BuildingCosts> read_building_costs(Database& db, std::int64_t building_id) {
  FW_TRY_ASSIGN(costs, db.query_optional<BuildingCosts>(R"sql(
    SELECT COALESCE(valeur_acquisition, 0) AS valeur_acquisition,
           COALESCE(taxe_fonciere_annuelle, 0) AS taxe_fonciere_annuelle,
           COALESCE(assurance_pno_annuelle, 0) AS assurance_pno_annuelle,
           COALESCE(charges_non_recuperables_annuelles, 0) AS charges_non_recuperables_annuelles,
           COALESCE(mensualite_emprunt, 0) AS mensualite_emprunt, COALESCE(apport_initial, 0) AS apport_initial,
           date_fin_pret
      FROM immeuble WHERE id = ?1)sql",
                                                        building_id));
  if (!costs) return fail(std::string(kImmeubleIntrouvableText));
  return *costs;
}

BuildingFinancialStats building_financial_figures(const BuildingCosts& costs, Money monthly_income) {
  const Money charges = yearly_charges(costs);
  const Money loan = costs.mensualite_emprunt;
  const Money yearly_income = monthly_income * 12;

  BuildingFinancialStats out;
  out.revenue_monthly = monthly_income;
  out.revenue_yearly = yearly_income;
  out.owner_charges_yearly = charges;
  out.owner_charges_monthly = charges.twelfth_euros();
  out.loan_payment_monthly = loan;
  out.loan_payment_yearly = loan * 12;
  // The month's share of the exact year, divided once.
  out.cashflow_yearly_before_tax = yearly_income - charges - loan * 12;
  out.cashflow_monthly_before_tax = out.cashflow_yearly_before_tax.twelfth_euros();
  out.gross_yield_percent = percent_of(yearly_income, costs.valeur_acquisition);
  out.net_yield_before_tax_percent = percent_of(yearly_income - charges, costs.valeur_acquisition);
  // Unlike the two yields above, this one starts from the cashflow after the loan, so a heavy loan
  // can make it negative.
  out.equity_yield_percent = percent_of(out.cashflow_yearly_before_tax, costs.apport_initial);
  out.loan_end_date = costs.date_fin_pret;
  return out;
}

// The statement's text does not depend on the building, so it is formatted once. A SUM over no
// rows is NULL, which COALESCE turns into 0: an unknown id gives an income of 0, not an error.
Result<Money> compute_building_monthly_income(Database& db, std::int64_t building_id) {
  // Tenants count by their lot alone: their own owner and lease do not matter.
  static const std::string sql = fmt::format(R"sql(
    SELECT COALESCE(SUM({} + {}), 0)
      FROM locataire t JOIN lot l ON l.id = t.lot_id
     WHERE l.immeuble_id = ?1 AND l.deleted_at IS NULL AND t.deleted_at IS NULL)sql",
                                             sql_cents("COALESCE(t.loyer, 0)"), sql_cents("COALESCE(t.charges, 0)"));
  FW_TRY_ASSIGN(cents, db.query_one<std::int64_t>(sql, building_id));
  return Money::from_cents(cents);
}

Result<BuildingStats> compute_building_stats(Database& db, std::int64_t building_id) {
  // Occupancy reads the lot's own status, not its tenants, so a lot marked vacant can still bring
  // income. A missing status counts as vacant.
  FW_TRY_ASSIGN(counts, db.query_one<LotCounts>(R"sql(
    SELECT COUNT(*) AS total, COUNT(*) FILTER (WHERE LOWER(COALESCE(statut, 'vacant')) = 'loue') AS occupied
      FROM lot WHERE immeuble_id = ?1 AND deleted_at IS NULL)sql",
                                                building_id));
  FW_TRY_ASSIGN(income, compute_building_monthly_income(db, building_id));
  // A tenant's balance is its latest month's running total, else its opening balance.
  static const std::string arrears_sql = fmt::format(R"sql(
    SELECT COALESCE(SUM({}), 0) FROM (
      SELECT COALESCE((SELECT m.encours_cumule FROM loyer_mensuel m
                        WHERE m.locataire_id = t.id ORDER BY m.mois DESC LIMIT 1),
                      t.encours_initial) AS balance
        FROM locataire t JOIN lot l ON l.id = t.lot_id
       WHERE l.immeuble_id = ?1 AND l.deleted_at IS NULL AND t.deleted_at IS NULL))sql",
                                                     sql_cents("balance"));
  // The opening balance also serves when the latest month's row holds a NULL total; the month
  // before is not tried.
  FW_TRY_ASSIGN(arrears_cents, db.query_one<std::int64_t>(arrears_sql, building_id));
  FW_TRY_ASSIGN(found, db.query_optional<Money>("SELECT COALESCE(valeur_acquisition, 0) FROM immeuble WHERE id = ?1",
                                                building_id));
  // The counts and sums above are 0 for an unknown id, so this row is what proves that the
  // building exists.
  if (!found) return fail(std::string(kImmeubleIntrouvableText));
  const Money value = *found;

  BuildingStats stats;
  stats.total_lots = counts.total;
  stats.occupied_lots = counts.occupied;
  stats.monthly_income = income;
  stats.total_arrears = Money::from_cents(arrears_cents);
  stats.occupancy_rate =
      counts.total > 0 ? static_cast<double>(counts.occupied) / static_cast<double>(counts.total) : 0.0;
  // A fraction: 12000 of yearly income on a value of 200000 gives 0.06, where percent_of would
  // give 6.
  stats.gross_yield = value.is_positive() ? (income * 12).euros() / value.euros() : 0.0;
  return stats;
}

Result<BuildingAdjustedKpis> compute_building_adjusted_kpis(Database& db, std::int64_t building_id, int year) {
  // Bound as text because substr gives text, and SQLite would not find an integer equal to it.
  const std::string year_text = std::to_string(year);
  // A work counts in the year it ends, or, while it has no real end, in the year it starts.
  static const std::string works_sql = fmt::format(R"sql(
    SELECT COALESCE(SUM({}), 0) FROM travaux
     WHERE immeuble_id = ?1
       AND ((date_fin_reelle IS NOT NULL AND substr(date_fin_reelle, 1, 4) = ?2)
         OR (date_fin_reelle IS NULL AND date_debut IS NOT NULL AND substr(date_debut, 1, 4) = ?2)))sql",
                                                   sql_cents("COALESCE(cout_reel, 0)"));
  // A work started in 2030 and really ended in 2031 counts for 2031 alone; while it has no real
  // end it counts for 2030.
  FW_TRY_ASSIGN(works_cents, db.query_one<std::int64_t>(works_sql, building_id, year_text));
  // Every live tenant placed on a lot of the building counts, whatever the lot's own deletion mark.
  static const std::string income_sql =
      fmt::format(R"sql(
    SELECT COALESCE(SUM({} + {}), 0)
      FROM locataire t JOIN lot l ON l.id = t.lot_id
     WHERE l.immeuble_id = ?1 AND t.deleted_at IS NULL)sql",
                  sql_cents("COALESCE(t.loyer, 0)"), sql_cents("COALESCE(t.charges, 0)"));
  FW_TRY_ASSIGN(income_cents, db.query_one<std::int64_t>(income_sql, building_id));
  const Money works = Money::from_cents(works_cents);
  const Money income = Money::from_cents(income_cents);
  FW_TRY_ASSIGN(costs, read_building_costs(db, building_id));
  const Money charges = yearly_charges(costs);
  const Money loan = costs.mensualite_emprunt;

  // Taking the example of building_financial_figures with works of 600, the yearly cashflow falls
  // from 1200 to 600, or 50 a month, and the yield to 9000 / 200000 = 4.5 percent.
  BuildingAdjustedKpis kpis;
  kpis.travaux_annee_en_cours = works;
  // The month's share of the exact year, divided once.
  kpis.cashflow_annuel_ajuste = income * 12 - charges - loan * 12 - works;
  kpis.cashflow_mensuel_ajuste = kpis.cashflow_annuel_ajuste.twelfth_euros();
  // The loan does not enter the yield.
  kpis.rendement_net_ajuste_percent = percent_of(income * 12 - charges - works, costs.valeur_acquisition);
  return kpis;
}

}  // namespace fw
