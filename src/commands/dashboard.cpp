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
  double due = 0;
  double received = 0;
};
FW_RECORD(MonthDue, due, received)

}  // namespace

Result<DashboardStats> compute_dashboard_stats(Database& db, std::int64_t owner, year_month_day today) {
  const std::string m = month_text(today);
  const std::string p = previous_month_text(today);
  const std::string t = today_text(today);
  DashboardStats s;

  // Counts and sums of one row each. The receipts of the month are those whose
  // tenant belongs to the owner, soft-deleted tenants included; the owner's works
  // are those of its buildings, deleted marks untested, and works without a
  // building never count.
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
  FW_TRY_ASSIGN(month, db.query_one<MonthDue>(R"sql(
    SELECT COALESCE(SUM(due), 0) AS due, COALESCE(SUM(CASE WHEN paid THEN due END), 0) AS received
      FROM (SELECT l.loyer + l.charges
                   + COALESCE((SELECT SUM(d.montant) FROM depense d
                                WHERE d.locataire_id = l.id AND d.mois = ?1), 0) AS due,
                   EXISTS (SELECT 1 FROM quittance q WHERE q.locataire_id = l.id AND q.mois = ?1) AS paid
              FROM locataire l
             WHERE l.deleted_at IS NULL AND l.owner_id = ?2))sql",
                                              m, owner));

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
  FW_TRY_ASSIGN(income, db.query_one<double>(R"sql(
    SELECT COALESCE(SUM(COALESCE(t.loyer, 0) + COALESCE(t.charges, 0)), 0)
      FROM locataire t JOIN lot l ON l.id = t.lot_id
     WHERE l.deleted_at IS NULL AND l.owner_id = ?1 AND t.deleted_at IS NULL)sql",
                                             owner));
  FW_TRY_ASSIGN(fixed_costs, db.query_one<double>(R"sql(
    SELECT COALESCE(SUM((COALESCE(taxe_fonciere_annuelle, 0) + COALESCE(assurance_pno_annuelle, 0)
                         + COALESCE(charges_non_recuperables_annuelles, 0)) / 12.0
                        + COALESCE(mensualite_emprunt, 0)), 0)
      FROM immeuble WHERE deleted_at IS NULL AND owner_id = ?1)sql",
                                                  owner));
  FW_TRY_ASSIGN(works_spent, db.query_one<double>(R"sql(
    SELECT COALESCE(SUM(t.cout_reel), 0) FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id
     WHERE t.statut = 'termine' AND t.date_fin_reelle LIKE ?1 AND i.owner_id = ?2)sql",
                                                  m + "%", owner));
  FW_TRY_ASSIGN(previous_income, db.query_one<double>(R"sql(
    SELECT COALESCE(SUM(lm.total_percu), 0)
      FROM loyer_mensuel lm JOIN locataire l ON l.id = lm.locataire_id
     WHERE lm.mois = ?1 AND l.owner_id = ?2)sql",
                                                      p, owner));

  FW_TRY_ASSIGN(works, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id WHERE i.owner_id = ?1)sql",
                                                  owner));
  FW_TRY_ASSIGN(works_done, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id
     WHERE i.owner_id = ?1 AND t.statut = 'termine')sql",
                                                       owner));
  FW_TRY_ASSIGN(works_running, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id
     WHERE i.owner_id = ?1 AND t.statut = 'en_cours')sql",
                                                          owner));
  // Late is a planned end strictly before today: works ending today are on time.
  FW_TRY_ASSIGN(running_late, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id
     WHERE t.statut = 'en_cours' AND t.date_fin_prevue IS NOT NULL AND t.date_fin_prevue < ?1
       AND i.owner_id = ?2)sql",
                                                         t, owner));
  FW_TRY_ASSIGN(planned_cost, db.query_one<double>(R"sql(
    SELECT COALESCE(SUM(t.cout_prevu), 0) FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id
     WHERE i.owner_id = ?1)sql",
                                                   owner));
  FW_TRY_ASSIGN(real_cost, db.query_one<double>(R"sql(
    SELECT COALESCE(SUM(t.cout_reel), 0) FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id
     WHERE i.owner_id = ?1)sql",
                                                owner));
  // The contractors' register is shared by every owner.
  FW_TRY_ASSIGN(expired_documents, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM contractor_documents d JOIN artisan a ON a.id = d.contractor_id
     WHERE d.expiration_date IS NOT NULL AND d.expiration_date < ?1)sql",
                                                              t));
  FW_TRY_ASSIGN(late, db.query_one<std::int64_t>(R"sql(
    SELECT COUNT(*) FROM travaux t JOIN immeuble i ON i.id = t.immeuble_id
     WHERE t.statut IN ('planifie', 'en_cours') AND t.date_fin_prevue IS NOT NULL AND t.date_fin_prevue < ?1
       AND i.owner_id = ?2)sql",
                                                 t, owner));

  s.total_locataires = total_locataires;
  const double due = month.due;
  const double received = month.received;
  s.encours_total = std::max(due - received, 0.0);
  s.quittances_mois_courant = receipts.count;
  s.quittances_a_valider = receipts.to_validate;
  s.quittances_a_envoyer = receipts.to_send;
  s.quittances_envoyees_mois = receipts.sent;
  // A tenant counts as paid as soon as a receipt exists for it, whatever its state.
  s.locataires_en_retard = std::max<std::int64_t>(total_locataires - receipts.paid_tenants, 0);
  s.total_du_mois = due;
  s.total_percu_mois = received;
  s.taux_encaissement_mois = due > 0.01 ? received / due * 100.0 : 0.0;
  s.total_immeubles = buildings;
  s.total_lots = lots;
  s.lots_occupes = let_lots;
  s.taux_occupation_global = lots > 0 ? static_cast<double>(let_lots) / static_cast<double>(lots) * 100.0 : 0.0;
  s.revenus_mensuels = income;
  s.depenses_fixes_mensuelles = fixed_costs;
  s.depenses_travaux_mois = works_spent;
  // The month's works are not part of the net balance.
  s.solde_net_mois = income - fixed_costs;
  // The previous month compares what was received with today's fixed costs.
  s.revenus_mensuels_precedent = previous_income;
  s.depenses_fixes_mensuelles_precedent = fixed_costs;
  s.solde_net_mois_precedent = previous_income - fixed_costs;
  s.cashflow_annuel_projete = 12 * (income - fixed_costs);
  s.travaux_prevus_restants = std::max(planned_cost - real_cost, 0.0);
  s.total_chantiers = works;
  s.chantiers_termines = works_done;
  s.chantiers_en_cours = works_running;
  s.chantiers_en_retard = running_late;
  s.travaux_cout_prevu_total = planned_cost;
  s.travaux_cout_reel_total = real_cost;
  s.travaux_variance_total = real_cost - planned_cost;
  s.documents_artisan_expires = expired_documents;
  s.travaux_en_retard = late;
  return s;
}

Result<DashboardStats> get_dashboard_stats(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  return compute_dashboard_stats(*db, owner, local_calendar_today());
}

}  // namespace fw
