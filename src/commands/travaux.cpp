/*
 * Keeps the works done on buildings, with ownership derived from the building because a work is
 * matched to its owner through immeuble. Listing, saving, deleting and statistics resolve the
 * active owner first and confine themselves to that owner's works. Saving and deleting check
 * ownership inside the same transaction as the write and its audit record. Amounts are parsed into
 * Money on the way in and summed as whole cents for the statistics.
 */
#include "commands/travaux.hpp"

#include <string>
#include <utility>

#include "services/audit_service.hpp"
#include "services/owner_scope_service.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

// The owner read by a one-column query; none when there is no row or the owner is NULL.
Result<std::optional<std::int64_t>> read_owner(Database& db, std::string_view sql, std::int64_t id) {
  // The outer optional tells whether a row was found, the inner one whether its owner is set.
  FW_TRY_ASSIGN(found, db.query_optional<std::optional<std::int64_t>>(sql, id));
  if (!found) return std::optional<std::int64_t>{};
  return *found;
}

// A work is the owner's when its building is.
Status require_owned_work(Database& db, std::int64_t work_id, std::int64_t owner) {
  // The inner join yields no row for a work without a building, so such a work is reported as not
  // found.
  FW_TRY_ASSIGN(work_owner, read_owner(db, R"sql(
    SELECT i.owner_id FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id WHERE t.id = ?1)sql",
                                       work_id));
  if (!work_owner) return fail(std::string(kTravauxIntrouvablesText));
  // A work that exists under another owner gets its own message, unlike one that isn't found.
  if (*work_owner != owner) return fail(std::string(kTravauxInterditsText));
  return {};
}

// Every work is on one of the owner's buildings; its lot, when it has one, is one of the owner's lots.
Status check_place(Database& db, const TravauxForm& form, std::int64_t owner) {
  // The building is mandatory because it alone ties a work to an owner.
  if (!form.immeuble_id) return fail(std::string(kImmeubleIntrouvableText));
  FW_TRY_ASSIGN(building_owner, read_owner(db, "SELECT owner_id FROM immeuble WHERE id = ?1", *form.immeuble_id));
  if (!building_owner) return fail(std::string(kImmeubleIntrouvableText));
  if (*building_owner != owner) return fail(std::string(kImmeubleInterditText));
  if (form.lot_id) {
    FW_TRY_ASSIGN(lot_owner, read_owner(db, "SELECT owner_id FROM lot WHERE id = ?1", *form.lot_id));
    // An empty optional never equals an owner id, so an unknown lot, a lot without an owner and
    // another owner's lot all end here with the same text.
    if (lot_owner != owner) return fail(std::string(kLotNotFoundText));
  }
  return {};
}

// The left joins keep works that have no lot or contractor, whose names then come back NULL. The
// text ends inside its WHERE clause so that list_travaux can append further AND conditions; ?1
// stays reserved for the owner.
constexpr std::string_view kListSelect = R"sql(
    SELECT t.id, t.immeuble_id, i.nom AS immeuble_nom, t.lot_id, l.reference_code AS lot_ref, t.artisan_id,
           a.nom AS artisan_nom, t.titre, t.description, t.categorie, t.date_debut, t.date_fin_prevue,
           t.date_fin_reelle, t.cout_prevu, t.cout_reel, t.priority, t.statut, t.notes
      FROM travaux t
      LEFT JOIN immeuble i ON i.id = t.immeuble_id
      LEFT JOIN lot l ON l.id = t.lot_id
      LEFT JOIN artisan a ON a.id = t.artisan_id
     WHERE i.owner_id = ?1)sql";

// The owner's works counted by status, and their costs summed in whole cents,
// so that the totals are exact.
struct WorkCounts {
  std::int64_t total = 0;
  std::int64_t planifies = 0;
  std::int64_t en_cours = 0;
  std::int64_t termines = 0;
  // Overlaps the status counts: a planned work past its due date counts in both planifies and
  // overdue, so these fields need not add up to total.
  std::int64_t overdue = 0;
  std::int64_t prevu_cents = 0;
  std::int64_t reel_cents = 0;
};
FW_RECORD(WorkCounts, total, planifies, en_cours, termines, overdue, prevu_cents, reel_cents)

}  // namespace

Result<std::vector<Travaux>> list_travaux(AppState& state, std::optional<std::int64_t> immeuble_id,
                                          std::optional<std::int64_t> lot_id, std::optional<std::string> statut) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // One condition per filter given, so that the indexes on building and lot serve.
  std::string sql(kListSelect);
  // Numbers start at 1 for the owner and grow only for filters that are given. With a lot and a
  // status but no building, the lot becomes ?2 and the status ?3.
  int parameter = 1;
  if (immeuble_id) sql += " AND t.immeuble_id = ?" + std::to_string(++parameter);
  if (lot_id) sql += " AND t.lot_id = ?" + std::to_string(++parameter);
  if (statut) sql += " AND t.statut = ?" + std::to_string(++parameter);
  // The id settles the order of works that start on the same date.
  sql += " ORDER BY t.date_debut DESC, t.id DESC";

  FW_TRY_ASSIGN(stmt, db->prepare(sql));
  // Binding must walk the filters in the same order as the text was built, or values land on the
  // wrong conditions.
  parameter = 1;
  FW_TRY(stmt.bind(parameter, owner));
  if (immeuble_id) FW_TRY(stmt.bind(++parameter, *immeuble_id));
  if (lot_id) FW_TRY(stmt.bind(++parameter, *lot_id));
  if (statut) FW_TRY(stmt.bind(++parameter, *statut));

  FW_TRY_ASSIGN(rows, stmt.all<TravauxRow>());
  // Taken once, so that all rows are judged against the same day even if midnight passes
  // meanwhile.
  const auto today = local_calendar_today();
  std::vector<Travaux> works;
  works.reserve(rows.size());
  for (auto& row : rows) works.push_back(map_travaux_row(std::move(row), today));
  return works;
}

Result<std::int64_t> save_travaux(AppState& state, TravauxForm form) {
  // Both amounts are parsed before the connection is locked, so an invalid one fails without
  // touching the database.
  FW_TRY_ASSIGN(cout_prevu, Money::from_input(form.cout_prevu));
  FW_TRY_ASSIGN(cout_reel, Money::from_input(form.cout_reel));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // An immediate transaction takes SQLite's write lock at once, so no other connection can change
  // the owners between the checks and the write.
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(check_place(*db, form, owner));
  std::int64_t id = 0;
  if (form.id) {
    id = *form.id;
    // check_place looked at the building the form names; this looks at the building the work is on
    // now. Without it, a form could move another owner's work onto one of the caller's buildings.
    FW_TRY(require_owned_work(*db, id, owner));
    FW_TRY(db->exec(R"sql(
      UPDATE travaux
         SET immeuble_id = ?1, lot_id = ?2, artisan_id = ?3, titre = ?4, description = ?5, categorie = ?6,
             date_debut = ?7, date_fin_prevue = ?8, date_fin_reelle = ?9, cout_prevu = ?10, cout_reel = ?11,
             priority = ?12, statut = ?13, notes = ?14, updated_at = CURRENT_TIMESTAMP
       WHERE id = ?15)sql",
                    form.immeuble_id, form.lot_id, form.artisan_id, form.titre, form.description, form.categorie,
                    form.date_debut, form.date_fin_prevue, form.date_fin_reelle, cout_prevu, cout_reel, form.priority,
                    form.statut, form.notes, id));
  } else {
    FW_TRY(db->exec(R"sql(
      INSERT INTO travaux (immeuble_id, lot_id, artisan_id, titre, description, categorie, date_debut,
                           date_fin_prevue, date_fin_reelle, cout_prevu, cout_reel, priority, statut, notes)
      VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14))sql",
                    form.immeuble_id, form.lot_id, form.artisan_id, form.titre, form.description, form.categorie,
                    form.date_debut, form.date_fin_prevue, form.date_fin_reelle, cout_prevu, cout_reel, form.priority,
                    form.statut, form.notes));
    // Read before log_audit, since any later insert on this connection would change the value.
    id = db->last_insert_rowid();
  }
  log_audit(*db, form.id ? "UPDATE" : "CREATE", "travaux", id, form.titre, form.statut);
  FW_TRY(tx.commit());
  return id;
}

Result<void> delete_travaux(AppState& state, std::int64_t id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  // Must come before the title is read, so that an unknown work gets its proper message.
  FW_TRY(require_owned_work(*db, id, owner));
  // The title labels the audit entry.
  FW_TRY_ASSIGN(titre, db->query_one<std::string>("SELECT titre FROM travaux WHERE id = ?1", id));
  // Outright: the document rows go by their foreign key, the stored files stay.
  FW_TRY(db->exec("DELETE FROM travaux WHERE id = ?1", id));
  // Logged before the commit, so the deletion and its audit entry stand or fall together.
  log_audit(*db, "DELETE", "travaux", id, titre, "");
  FW_TRY(tx.commit());
  return {};
}

Result<TravauxStats> get_travaux_stats(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Costs are summed in whole cents, so that the totals are exact.
  const std::string sql = R"sql(
    SELECT COUNT(*) AS total,
           COALESCE(SUM(CASE WHEN t.statut = 'planifie' THEN 1 ELSE 0 END), 0) AS planifies,
           COALESCE(SUM(CASE WHEN t.statut = 'en_cours' THEN 1 ELSE 0 END), 0) AS en_cours,
           COALESCE(SUM(CASE WHEN t.statut = 'termine' THEN 1 ELSE 0 END), 0) AS termines,
           COALESCE(SUM(CASE WHEN t.statut != 'termine' AND t.date_fin_prevue IS NOT NULL
                              AND date(t.date_fin_prevue) < date('now', 'localtime') THEN 1 ELSE 0 END), 0) AS overdue,
           COALESCE(SUM()sql" +
                          sql_cents("t.cout_prevu") + R"sql(), 0) AS prevu_cents,
           COALESCE(SUM()sql" +
                          sql_cents("t.cout_reel") + R"sql(), 0) AS reel_cents
      FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id
     WHERE i.owner_id = ?1)sql";
  // An owner without works still yields one row: SUM over nothing is NULL, which COALESCE turns
  // into 0. A work due today isn't overdue yet, as the date comparison is strict, and a finished
  // one never is.
  FW_TRY_ASSIGN(counts, db->query_one<WorkCounts>(sql, owner));
  const Money prevu = Money::from_cents(counts.prevu_cents);
  const Money reel = Money::from_cents(counts.reel_cents);
  const std::int64_t total = counts.total;
  // The overrun is actual minus planned: 1000.00 planned and 1200.00 spent give 200.00, and
  // spending less gives a negative amount. Progress is the finished share in percent, so 3 of 8
  // works give 37.5; the test on total avoids dividing by zero.
  return TravauxStats{
      .total = total,
      .planifies = counts.planifies,
      .en_cours = counts.en_cours,
      .termines = counts.termines,
      .overdue = counts.overdue,
      .cout_prevu_total = prevu,
      .cout_reel_total = reel,
      .depassement_global = reel - prevu,
      .taux_avancement = total > 0 ? static_cast<double>(counts.termines) / static_cast<double>(total) * 100.0 : 0.0};
}

Result<WorkDetails> get_work_details(AppState& state, std::int64_t work_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // The current local date is passed in as an argument.
  return compute_work_details(*db, work_id, local_calendar_today());
}

}  // namespace fw
