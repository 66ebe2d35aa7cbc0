/*
 * Sums each contractor's works in one grouped query, then turns the rows of cents into Money
 * figures. The same SELECT serves the whole list and a single contractor: a WHERE is put between
 * it and the grouping when an id is given.
 */
#include "services/contractor_stats_repository.hpp"

#include <string>

#include "util/money.hpp"

namespace fw {

namespace {

// Costs are summed in whole cents, so that the totals are exact; the average
// is the actual cost of the completed works over their number.
std::string stats_select() {
  // The LEFT JOIN keeps contractors without works: COUNT(t.id) skips their NULL id and gives 0,
  // and COALESCE turns their NULL sums into 0.
  return R"sql(
    SELECT a.id, a.nom, COUNT(t.id) AS total,
           COALESCE(SUM(CASE WHEN t.statut = 'termine' THEN 1 ELSE 0 END), 0) AS completed,
           COALESCE(SUM()sql" +
         sql_cents("t.cout_prevu") + R"sql(), 0) AS planned_cents,
           COALESCE(SUM()sql" +
         sql_cents("t.cout_reel") + R"sql(), 0) AS actual_cents,
           COALESCE(SUM(CASE WHEN t.statut = 'termine' THEN )sql" +
         sql_cents("t.cout_reel") + R"sql( ELSE 0 END), 0) AS completed_cents,
           MAX(COALESCE(t.date_fin_reelle, t.date_fin_prevue, t.date_debut)) AS last_date
      FROM artisan a LEFT JOIN travaux t ON t.artisan_id = a.id)sql";
}
// The leading space separates this from the text it is appended to. The grouping also decides the
// empty case: an unknown id gives no row, where an aggregate without GROUP BY would still give
// one.
constexpr std::string_view kStatsGroup = " GROUP BY a.id, a.nom ORDER BY a.nom COLLATE NOCASE";

struct StatsRow {
  std::int64_t id = 0;
  std::string nom;
  std::int64_t total = 0;
  std::int64_t completed = 0;
  std::int64_t planned_cents = 0;
  std::int64_t actual_cents = 0;
  std::int64_t completed_cents = 0;
  std::optional<std::string> last_date;
};
FW_RECORD(StatsRow, id, nom, total, completed, planned_cents, actual_cents, completed_cents, last_date)

ContractorStats to_stats(StatsRow row) {
  const Money completed_cost = Money::from_cents(row.completed_cents);
  // Completed works of 300 and 500 average 400; an unfinished work that already cost 100 raises
  // the total actual cost to 900 but leaves the average alone. With no completed work the average
  // is a default Money, which avoids dividing by zero.
  return ContractorStats{.contractor_id = row.id,
                         .contractor_name = std::move(row.nom),
                         .total_jobs = row.total,
                         .completed_jobs = row.completed,
                         .total_planned_cost = Money::from_cents(row.planned_cents),
                         .total_actual_cost = Money::from_cents(row.actual_cents),
                         .last_intervention_date = std::move(row.last_date),
                         .average_cost = row.completed > 0 ? completed_cost.scaled(1, row.completed) : Money()};
}

}  // namespace

Result<std::vector<ContractorStats>> query_contractor_stats(Database& db, std::optional<std::int64_t> contractor_id) {
  // Two statements rather than "?1 IS NULL OR …", which would keep the key from serving the look-up of one.
  std::string sql = stats_select();
  if (contractor_id) sql += " WHERE a.id = ?1";
  sql += kStatsGroup;
  std::vector<StatsRow> rows;
  // The id is bound only when the statement has the ?1 to receive it.
  if (contractor_id) {
    FW_TRY_ASSIGN(found, db.query_all<StatsRow>(sql, *contractor_id));
    rows = std::move(found);
  } else {
    FW_TRY_ASSIGN(found, db.query_all<StatsRow>(sql));
    rows = std::move(found);
  }
  std::vector<ContractorStats> stats;
  stats.reserve(rows.size());
  for (auto& row : rows) stats.push_back(to_stats(std::move(row)));
  return stats;
}

}  // namespace fw
