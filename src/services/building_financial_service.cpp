#include "services/building_financial_service.hpp"

#include <string>
#include <tuple>

namespace fw {

Result<double> compute_building_monthly_income(Database& db, std::int64_t building_id) {
  // Tenants count by their lot alone: their own owner and lease do not matter.
  return db.query_one<double>(R"sql(
    SELECT COALESCE(SUM(COALESCE(t.loyer, 0) + COALESCE(t.charges, 0)), 0)
      FROM locataire t JOIN lot l ON l.id = t.lot_id
     WHERE l.immeuble_id = ?1 AND l.deleted_at IS NULL AND t.deleted_at IS NULL)sql",
                              building_id);
}

Result<BuildingStats> compute_building_stats(Database& db, std::int64_t building_id) {
  BuildingStats stats;
  using Counts = std::tuple<std::int64_t, std::int64_t>;
  FW_TRY_ASSIGN(counts, db.query_one<Counts>(R"sql(
    SELECT COUNT(*), COUNT(*) FILTER (WHERE LOWER(COALESCE(statut, 'vacant')) = 'loue')
      FROM lot WHERE immeuble_id = ?1 AND deleted_at IS NULL)sql",
                                             building_id));
  const auto [total, occupied] = counts;
  FW_TRY_ASSIGN(income, compute_building_monthly_income(db, building_id));
  // A tenant's balance is its latest month's running total, else its opening balance.
  FW_TRY_ASSIGN(arrears, db.query_one<double>(R"sql(
    SELECT COALESCE(SUM(balance), 0) FROM (
      SELECT COALESCE((SELECT m.encours_cumule FROM loyer_mensuel m
                        WHERE m.locataire_id = t.id ORDER BY m.mois DESC LIMIT 1),
                      t.encours_initial) AS balance
        FROM locataire t JOIN lot l ON l.id = t.lot_id
       WHERE l.immeuble_id = ?1 AND l.deleted_at IS NULL AND t.deleted_at IS NULL))sql",
                                              building_id));
  FW_TRY_ASSIGN(
      value, db.query_one<double>("SELECT COALESCE(valeur_acquisition, 0) FROM immeuble WHERE id = ?1", building_id));

  stats.total_lots = total;
  stats.occupied_lots = occupied;
  stats.monthly_income = income;
  stats.total_arrears = arrears;
  stats.occupancy_rate = total > 0 ? static_cast<double>(occupied) / static_cast<double>(total) : 0.0;
  stats.gross_yield = value > 0 ? (12.0 * income) / value : 0.0;
  return stats;
}

Result<BuildingAdjustedKpis> compute_building_adjusted_kpis(Database& db, std::int64_t building_id, int year) {
  const std::string year_text = std::to_string(year);
  // A work counts in the year it ends, or, while it has no real end, in the year it starts.
  FW_TRY_ASSIGN(works, db.query_one<double>(R"sql(
    SELECT COALESCE(SUM(COALESCE(cout_reel, 0)), 0) FROM travaux
     WHERE immeuble_id = ?1
       AND ((date_fin_reelle IS NOT NULL AND substr(date_fin_reelle, 1, 4) = ?2)
         OR (date_fin_reelle IS NULL AND date_debut IS NOT NULL AND substr(date_debut, 1, 4) = ?2)))sql",
                                            building_id, year_text));
  // Every live tenant placed on a lot of the building counts, whatever the lot's own deletion mark.
  FW_TRY_ASSIGN(income, db.query_one<double>(R"sql(
    SELECT COALESCE(SUM(COALESCE(t.loyer, 0) + COALESCE(t.charges, 0)), 0)
      FROM locataire t JOIN lot l ON l.id = t.lot_id
     WHERE l.immeuble_id = ?1 AND t.deleted_at IS NULL)sql",
                                             building_id));
  using Costs = std::tuple<double, double, double, double, double>;
  FW_TRY_ASSIGN(costs, db.query_one<Costs>(R"sql(
    SELECT COALESCE(taxe_fonciere_annuelle, 0), COALESCE(assurance_pno_annuelle, 0),
           COALESCE(charges_non_recuperables_annuelles, 0), COALESCE(mensualite_emprunt, 0),
           COALESCE(valeur_acquisition, 0)
      FROM immeuble WHERE id = ?1)sql",
                                           building_id));
  const auto [taxe, assurance, non_recuperables, loan, value] = costs;
  const double charges = (taxe + assurance) + non_recuperables;

  BuildingAdjustedKpis kpis;
  kpis.travaux_annee_en_cours = works;
  kpis.cashflow_mensuel_ajuste = income - charges / 12.0 - loan - works / 12.0;
  kpis.cashflow_annuel_ajuste = 12.0 * income - charges - 12.0 * loan - works;
  // The loan does not enter the yield.
  kpis.rendement_net_ajuste_percent = value > 0 ? ((12.0 * income - charges) - works) / value * 100.0 : 0.0;
  return kpis;
}

}  // namespace fw
