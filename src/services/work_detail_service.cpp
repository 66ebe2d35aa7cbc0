/*
 * Derives a work's budget variance, overdue flag and schedule figures from its stored columns.
 * compute_work_details reads one joined row, parses its dates, loads its documents and fills the
 * detail fields, then hands the row to map_travaux_row for the part shared with the lists. `today`
 * is passed down rather than read here, so the work's own figures all refer to the same day.
 */
#include "services/work_detail_service.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <utility>

#include "services/texts/travaux.hpp"
#include "util/dates.hpp"

namespace fw {

std::optional<std::chrono::year_month_day> read_work_date(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return parse_day(*text, 1, 6);
}

// sys_days turns each date into a day count, so month lengths and leap years are handled:
// 2024-02-28 to 2024-03-01 gives 2.
long days_between(std::chrono::year_month_day from, std::chrono::year_month_day to) {
  return static_cast<long>((std::chrono::sys_days(to) - std::chrono::sys_days(from)).count());
}

bool is_travaux_overdue(std::string_view statut, const std::optional<std::string>& date_fin_prevue,
                        std::chrono::year_month_day today) {
  if (statut == "termine") return false;
  const auto planned_end = read_work_date(date_fin_prevue);
  // The comparison is strict: a work planned to end today is not overdue yet.
  return planned_end && *planned_end < today;
}

// Planned 1000 and actual 1250 give an amount of 250 and 25 percent; an actual cost of 800 gives
// -200 and -20 percent.
BudgetVariance budget_variance(double cout_prevu, double cout_reel) {
  BudgetVariance variance;
  const auto prevu = Money::from_euros(cout_prevu);
  const auto reel = Money::from_euros(cout_reel);
  // Costs beyond the stored range (older files only) fall back to plain arithmetic.
  variance.amount = prevu && reel ? *reel - *prevu : Money::nearest(cout_reel - cout_prevu);
  // Keeps the division away from a zero planned cost; percent then stays empty.
  if (std::fabs(cout_prevu) >= std::numeric_limits<double>::epsilon()) {
    variance.percent = variance.amount.euros() / cout_prevu * 100.0;
  }
  return variance;
}

// With a planned end on 10 March, an actual end on the 13th gives 3 and one on the 8th gives 0,
// whatever the statut. With no actual end, 15 March as today gives 5 unless the statut is
// "termine".
std::int64_t work_delay_days(std::string_view statut, std::optional<std::chrono::year_month_day> fin_prevue,
                             std::optional<std::chrono::year_month_day> fin_reelle, std::chrono::year_month_day today) {
  if (!fin_prevue) return 0;
  if (fin_reelle) return *fin_reelle > *fin_prevue ? days_between(*fin_prevue, *fin_reelle) : 0;
  // A finished work without an actual end has no delay.
  if (statut != "termine" && today > *fin_prevue) return days_between(*fin_prevue, today);
  return 0;
}

Travaux map_travaux_row(TravauxRow&& row, std::chrono::year_month_day today) {
  const auto variance = budget_variance(row.cout_prevu, row.cout_reel);
  // Computed before the return, whose first initializer moves the row's strings away.
  const bool overdue = is_travaux_overdue(row.statut, row.date_fin_prevue, today);
  return Travaux{std::move(row), variance.amount, variance.percent, overdue};
}

namespace {

// A list row with the contractor's contact, in the columns' order.
struct WorkDetailRow : TravauxRow {
  std::optional<std::int64_t> artisan_rating;
  std::optional<std::string> artisan_telephone;
  std::optional<std::string> artisan_email;
};
// Goes with the SELECT below: a column added to one belongs at the same place in the other.
FW_RECORD(WorkDetailRow, id, immeuble_id, immeuble_nom, lot_id, lot_ref, artisan_id, artisan_nom, titre, description,
          categorie, date_debut, date_fin_prevue, date_fin_reelle, cout_prevu, cout_reel, priority, statut, notes,
          artisan_rating, artisan_telephone, artisan_email)

}  // namespace

Result<WorkDetails> compute_work_details(Database& db, std::int64_t work_id, std::chrono::year_month_day today) {
  // The LEFT JOINs keep a work that has no building, lot or contractor; the joined columns are
  // then null, hence the optional fields.
  FW_TRY_ASSIGN(found, db.query_optional<WorkDetailRow>(R"sql(
    SELECT t.id, t.immeuble_id, i.nom AS immeuble_nom, t.lot_id, l.reference_code AS lot_ref, t.artisan_id,
           a.nom AS artisan_nom, t.titre, t.description, t.categorie, t.date_debut, t.date_fin_prevue,
           t.date_fin_reelle, t.cout_prevu, t.cout_reel, t.priority, t.statut, t.notes, a.rating AS artisan_rating,
           a.telephone AS artisan_telephone, a.email AS artisan_email
      FROM travaux t
      LEFT JOIN immeuble i ON i.id = t.immeuble_id
      LEFT JOIN lot l ON l.id = t.lot_id
      LEFT JOIN artisan a ON a.id = t.artisan_id
     WHERE t.id = ?1)sql",
                                                        work_id));
  if (!found) return fail(std::string(kWorkNotFoundText));
  auto& row = *found;
  const auto debut = read_work_date(row.date_debut);
  const auto fin_prevue = read_work_date(row.date_fin_prevue);
  const auto fin_reelle = read_work_date(row.date_fin_reelle);
  FW_TRY_ASSIGN(documents, load_work_documents(db, work_id));

  WorkDetails details;
  // The end day is not counted: 1 to 10 March gives 9. An end before the start gives 0, and a
  // missing date leaves the field empty.
  if (debut && fin_prevue) details.planned_duration_days = std::max<long>(0, days_between(*debut, *fin_prevue));
  details.delay_days = work_delay_days(row.statut, fin_prevue, fin_reelle, today);
  details.artisan_rating = row.artisan_rating;
  details.artisan_telephone = std::move(row.artisan_telephone);
  details.artisan_email = std::move(row.artisan_email);
  details.documents_count = static_cast<std::int64_t>(documents.size());
  details.documents = std::move(documents);
  // Assigns only the Travaux base, so the detail fields set above are kept. It comes last because
  // it moves out of the row that the earlier lines read.
  static_cast<Travaux&>(details) = map_travaux_row(std::move(row), today);
  return details;
}

}  // namespace fw
