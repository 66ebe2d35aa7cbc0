#include "commands/dashboard.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "services/owner_scope_service.hpp"
#include "util/dates.hpp"

namespace fw {

namespace {

using std::chrono::year_month_day;

std::string month_text(year_month_day day) {
  return fmt::format("{:04}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()));
}

std::string today_text(year_month_day day) {
  return fmt::format("{}-{:02}", month_text(day), static_cast<unsigned>(day.day()));
}

// The month before the day's: January gives December of the year before.
std::string previous_month_text(year_month_day day) {
  const std::chrono::year_month previous = day.year() / day.month() - std::chrono::months(1);
  return month_text(previous / std::chrono::day(1));
}

struct MonthReceipts {
  std::int64_t count = 0;
  std::int64_t to_validate = 0;
  std::int64_t to_send = 0;
  std::int64_t sent = 0;
  std::int64_t paid_tenants = 0;
};
FW_RECORD(MonthReceipts, count, to_validate, to_send, sent, paid_tenants)

struct MonthDue {
  std::int64_t due_cents = 0;
  std::int64_t received_cents = 0;
};
FW_RECORD(MonthDue, due_cents, received_cents)

struct FixedCosts {
  std::int64_t yearly_cents = 0;
  std::int64_t loan_cents = 0;
};
FW_RECORD(FixedCosts, yearly_cents, loan_cents)

struct OwnerWorks {
  std::int64_t count = 0;
  std::int64_t done = 0;
  std::int64_t running = 0;
  std::int64_t running_late = 0;
  std::int64_t late = 0;
  std::int64_t planned_cents = 0;
  std::int64_t real_cents = 0;
  std::int64_t spent_this_month_cents = 0;
};
FW_RECORD(OwnerWorks, count, done, running, running_late, late, planned_cents, real_cents, spent_this_month_cents)

}  // namespace

Result<DashboardStats> compute_dashboard_stats(Database& db, std::int64_t owner, year_month_day today) {
  const std::string m = month_text(today);
  const std::string p = previous_month_text(today);
  const std::string t = today_text(today);
  DashboardStats s;

  // Counts and sums of one row each. The receipts of the month are those whose
  // tenant belongs to the owner, soft-deleted tenants included; the owner's works
  // are those of its buildings, deleted marks untested, and works without a
  // building never count. Stored amounts are summed in whole cents, so that the
  // sums are exact.
  FW_TRY_ASSIGN(total_locataires, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM locataire WHERE deleted_at IS NULL AND owner_id = ?1)sql",
                                                             owner));
  // The receipts of the month in one pass: their count, their states and the
  // tenants they pay for.
  FW_TRY_ASSIGN(receipts, db.query_one<MonthReceipts>(R"sql(
    SELECT COUNT(*) AS count,
           COALESCE(SUM(e.code = 'GENEREE'), 0) AS to_validate,
           COALESCE(SUM(e.code = 'VALIDEE'), 0) AS to_send,
           COALESCE(SUM(e.code IN ('ENVOYEE', 'ARCHIVEE')), 0) AS sent,
           COUNT(DISTINCT q.locataire_id) AS paid_tenants
      FROM quittance q JOIN locataire l ON l.id = q.locataire_id
      LEFT JOIN etat_quittance_ref e ON e.id = q.etat_id
     WHERE q.mois = ?1 AND l.owner_id = ?2)sql",
                                                      m, owner));
  // What the active tenants owe for the month (rent, charges and the month's
  // expense lines), and the part owed by those with a receipt in any state.
  static const std::string month_sql =
      fmt::format(R"sql(
    SELECT COALESCE(SUM(due), 0) AS due_cents, COALESCE(SUM(CASE WHEN paid THEN due END), 0) AS received_cents
      FROM (SELECT {} + {} + COALESCE((SELECT SUM({}) FROM depense d
                                        WHERE d.locataire_id = l.id AND d.mois = ?1), 0) AS due,
                   EXISTS (SELECT 1 FROM quittance q WHERE q.locataire_id = l.id AND q.mois = ?1) AS paid
              FROM locataire l
             WHERE l.deleted_at IS NULL AND l.owner_id = ?2))sql",
                  sql_cents("l.loyer"), sql_cents("l.charges"), sql_cents("d.montant"));
  FW_TRY_ASSIGN(month, db.query_one<MonthDue>(month_sql, m, owner));

  FW_TRY_ASSIGN(buildings, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM immeuble WHERE deleted_at IS NULL AND owner_id = ?1)sql",
                                                      owner));
  // Only the lot's own marks count: a lot of a soft-deleted building is still one.
  FW_TRY_ASSIGN(lots, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM lot WHERE deleted_at IS NULL AND owner_id = ?1)sql",
                                                 owner));
  FW_TRY_ASSIGN(let_lots, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM lot
     WHERE deleted_at IS NULL AND owner_id = ?1 AND LOWER(COALESCE(statut, 'vacant')) = 'loue')sql",
                                                     owner));
  static const std::string income_sql =
      fmt::format(R"sql(
    SELECT COALESCE(SUM({} + {}), 0)
      FROM locataire t JOIN lot l ON l.id = t.lot_id
     WHERE l.deleted_at IS NULL AND l.owner_id = ?1 AND t.deleted_at IS NULL)sql",
                  sql_cents("COALESCE(t.loyer, 0)"), sql_cents("COALESCE(t.charges, 0)"));
  FW_TRY_ASSIGN(income, db.query_one<std::int64_t>(income_sql, owner));
  // The yearly costs apart from the loan payments: their twelfth is taken once, of the whole.
  static const std::string fixed_sql = fmt::format(
      R"sql(
    SELECT COALESCE(SUM({} + {} + {}), 0) AS yearly_cents, COALESCE(SUM({}), 0) AS loan_cents
      FROM immeuble WHERE deleted_at IS NULL AND owner_id = ?1)sql",
      sql_cents("COALESCE(taxe_fonciere_annuelle, 0)"), sql_cents("COALESCE(assurance_pno_annuelle, 0)"),
      sql_cents("COALESCE(charges_non_recuperables_annuelles, 0)"), sql_cents("COALESCE(mensualite_emprunt, 0)"));
  FW_TRY_ASSIGN(fixed, db.query_one<FixedCosts>(fixed_sql, owner));
  static const std::string previous_income_sql = fmt::format(R"sql(
    SELECT COALESCE(SUM({}), 0)
      FROM loyer_mensuel lm JOIN locataire l ON l.id = lm.locataire_id
     WHERE lm.mois = ?1 AND l.owner_id = ?2)sql",
                                                             sql_cents("lm.total_percu"));
  FW_TRY_ASSIGN(previous_income, db.query_one<std::int64_t>(previous_income_sql, p, owner));

  // The owner's works in one pass: their counts, the late ones, their costs and
  // the real cost of those finished this month. Late is a planned end strictly
  // before today: works ending today are on time.
  static const std::string works_sql = fmt::format(R"sql(
    SELECT COUNT(*) AS count,
           COALESCE(SUM(t.statut = 'termine'), 0) AS done,
           COALESCE(SUM(t.statut = 'en_cours'), 0) AS running,
           COALESCE(SUM(t.statut = 'en_cours' AND t.date_fin_prevue IS NOT NULL AND t.date_fin_prevue < ?1), 0)
             AS running_late,
           COALESCE(SUM(t.statut IN ('planifie', 'en_cours') AND t.date_fin_prevue IS NOT NULL
                        AND t.date_fin_prevue < ?1), 0) AS late,
           COALESCE(SUM({0}), 0) AS planned_cents,
           COALESCE(SUM({1}), 0) AS real_cents,
           COALESCE(SUM(CASE WHEN t.statut = 'termine' AND t.date_fin_reelle LIKE ?2 THEN {1} END), 0)
             AS spent_this_month_cents
      FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id
     WHERE i.owner_id = ?3)sql",
                                                   sql_cents("t.cout_prevu"), sql_cents("t.cout_reel"));
  FW_TRY_ASSIGN(works, db.query_one<OwnerWorks>(works_sql, t, m + "%", owner));
  // The contractors' register is shared by every owner.
  FW_TRY_ASSIGN(expired_documents, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM contractor_documents d JOIN artisan a ON a.id = d.contractor_id
     WHERE d.expiration_date IS NOT NULL AND d.expiration_date < ?1)sql",
                                                              t));

  s.total_locataires = total_locataires;
  const Money due = Money::from_cents(month.due_cents);
  const Money received = Money::from_cents(month.received_cents);
  s.encours_total = std::max(due - received, Money());
  s.quittances_mois_courant = receipts.count;
  s.quittances_a_valider = receipts.to_validate;
  s.quittances_a_envoyer = receipts.to_send;
  s.quittances_envoyees_mois = receipts.sent;
  // A tenant counts as paid as soon as a receipt exists for it, whatever its state.
  s.locataires_en_retard = std::max<std::int64_t>(total_locataires - receipts.paid_tenants, 0);
  s.total_du_mois = due;
  s.total_percu_mois = received;
  s.taux_encaissement_mois = due > Money::from_cents(1)
                                 ? static_cast<double>(received.cents()) / static_cast<double>(due.cents()) * 100.0
                                 : 0.0;
  s.total_immeubles = buildings;
  s.total_lots = lots;
  s.lots_occupes = let_lots;
  s.taux_occupation_global = lots > 0 ? static_cast<double>(let_lots) / static_cast<double>(lots) * 100.0 : 0.0;
  // The monthly figures that hold a twelfth are worked out over the year, in
  // cents, and divided once.
  const Money monthly_income = Money::from_cents(income);
  const Money previous_monthly_income = Money::from_cents(previous_income);
  const Money yearly_fixed_costs = Money::from_cents(fixed.yearly_cents) + Money::from_cents(fixed.loan_cents) * 12;
  s.revenus_mensuels = monthly_income;
  s.depenses_fixes_mensuelles = yearly_fixed_costs.twelfth_euros();
  s.depenses_travaux_mois = Money::from_cents(works.spent_this_month_cents);
  // The month's works are not part of the net balance.
  s.solde_net_mois = (monthly_income * 12 - yearly_fixed_costs).twelfth_euros();
  // The previous month compares what was received with today's fixed costs.
  s.revenus_mensuels_precedent = previous_monthly_income;
  s.depenses_fixes_mensuelles_precedent = s.depenses_fixes_mensuelles;
  s.solde_net_mois_precedent = (previous_monthly_income * 12 - yearly_fixed_costs).twelfth_euros();
  s.cashflow_annuel_projete = monthly_income * 12 - yearly_fixed_costs;
  const Money planned_cost = Money::from_cents(works.planned_cents);
  const Money real_cost = Money::from_cents(works.real_cents);
  s.travaux_prevus_restants = std::max(planned_cost - real_cost, Money());
  s.total_chantiers = works.count;
  s.chantiers_termines = works.done;
  s.chantiers_en_cours = works.running;
  s.chantiers_en_retard = works.running_late;
  s.travaux_cout_prevu_total = planned_cost;
  s.travaux_cout_reel_total = real_cost;
  s.travaux_variance_total = real_cost - planned_cost;
  s.documents_artisan_expires = expired_documents;
  s.travaux_en_retard = works.late;
  return s;
}

Result<DashboardStats> get_dashboard_stats(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  return compute_dashboard_stats(*db, owner, local_calendar_today());
}

}  // namespace fw
