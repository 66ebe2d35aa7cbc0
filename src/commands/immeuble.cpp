/*
 * Keeps the active owner's buildings and derives their figures. The commands that touch rows here
 * lock the connection first, then resolve the owner, and put that owner in the statement itself,
 * so another owner's building looks the same as one that does not exist. Two of the figure
 * commands check the building before computing, because the computing services receive only its
 * id; the adjusted indicators skip that check. Deletion is handed whole to the trash service.
 */
#include "commands/immeuble.hpp"

#include "services/owner_scope_service.hpp"
#include "services/texts/shared.hpp"
#include "services/trash.hpp"
#include "util/dates.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

// Refuses a building that is not a live building of the owner.
Status require_live_building(Database& db, std::int64_t building_id, std::int64_t owner) {
  return require_live_row(db, "immeuble", building_id, owner, kImmeubleNotFoundText);
}

// Both writers call this before they lock the connection, so a refused amount leaves the database
// untouched. An amount added to the form must be added to this list too, or it is stored
// unchecked.
Status check_form_amounts(const ImmeubleForm& form) {
  return check_amounts({form.valeur_acquisition, form.taxe_fonciere_annuelle, form.assurance_pno_annuelle,
                        form.charges_non_recuperables_annuelles, form.mensualite_emprunt, form.apport_initial});
}

// A whole "%Y-%m-%d" text naming a real day, with a four-digit year.
std::optional<std::chrono::year_month_day> read_date(std::string_view text) { return parse_day(text, 4, 4); }

}  // namespace

// Counts whole months left, dropping a started one. From 2024-03-15 to 2026-07-20 it is 12 * 2 + 4
// = 28; to 2026-07-10 the day has not come round, so 27. From 31 January to 28 February it is 0,
// even though February may end there. A missing or unreadable date gives no label instead of an
// error.
std::optional<std::string> loan_remaining_label(const std::optional<std::string>& end_date,
                                                std::chrono::year_month_day today) {
  if (!end_date) return std::nullopt;
  const auto end = read_date(*end_date);
  if (!end) return std::nullopt;
  // The end day itself is not yet over: it falls through and counts 0 months. Past this test the
  // count cannot go below zero.
  if (*end < today) return std::string(kLoanEndedText);
  // The month difference may be negative, as from November to February (12 * 1 + 2 - 11 = 3), so
  // both months become signed before the subtraction; unsigned values would wrap.
  int months =
      12 * (static_cast<int>(end->year()) - static_cast<int>(today.year())) +
      (static_cast<int>(static_cast<unsigned>(end->month())) - static_cast<int>(static_cast<unsigned>(today.month())));
  if (static_cast<unsigned>(end->day()) < static_cast<unsigned>(today.day())) --months;
  return loan_remaining_text(months);
}

// ---- buildings -------------------------------------------------------------------

Result<std::vector<Immeuble>> list_immeubles(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Plain byte order of the name: capitals first, accented letters after "z".
  return db->query_all<Immeuble>(R"sql(
    SELECT id, nom, COALESCE(adresse, '') AS adresse, COALESCE(commentaire, '') AS commentaire,
           COALESCE(valeur_acquisition, 0) AS valeur_acquisition, date_achat,
           COALESCE(taxe_fonciere_annuelle, 0) AS taxe_fonciere_annuelle,
           COALESCE(assurance_pno_annuelle, 0) AS assurance_pno_annuelle,
           COALESCE(charges_non_recuperables_annuelles, 0) AS charges_non_recuperables_annuelles,
           COALESCE(mensualite_emprunt, 0) AS mensualite_emprunt, date_fin_pret,
           COALESCE(apport_initial, 0) AS apport_initial
      FROM immeuble
     WHERE deleted_at IS NULL AND owner_id = ?1
     ORDER BY nom COLLATE BINARY)sql",
                                 owner);
}

// The owner comes from the active one and an id in the form is ignored.
Result<std::int64_t> create_immeuble(AppState& state, ImmeubleForm form) {
  FW_TRY(check_form_amounts(form));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(db->exec(R"sql(
    INSERT INTO immeuble (nom, adresse, commentaire, valeur_acquisition, date_achat, taxe_fonciere_annuelle,
                          assurance_pno_annuelle, charges_non_recuperables_annuelles, mensualite_emprunt,
                          date_fin_pret, apport_initial, owner_id)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12))sql",
                  form.nom, form.adresse, form.commentaire, form.valeur_acquisition, form.date_achat,
                  form.taxe_fonciere_annuelle, form.assurance_pno_annuelle, form.charges_non_recuperables_annuelles,
                  form.mensualite_emprunt, form.date_fin_pret, form.apport_initial, owner));
  // Must be read under the same hold as the insert, since another insert on this connection would
  // replace the value.
  return db->last_insert_rowid();
}

Result<void> update_immeuble(AppState& state, ImmeubleForm form) {
  if (!form.id) return fail(std::string(kMissingUpdateIdText));
  FW_TRY(check_form_amounts(form));
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // The WHERE clause is the ownership and trash check, so no separate read is needed. Every field
  // is overwritten: a date absent from the form clears the stored one. SQLite counts matched rows
  // even when their values stay the same, so saving an unchanged form still succeeds.
  FW_TRY(db->exec(R"sql(
    UPDATE immeuble
       SET nom = ?1, adresse = ?2, commentaire = ?3, valeur_acquisition = ?4, date_achat = ?5,
           taxe_fonciere_annuelle = ?6, assurance_pno_annuelle = ?7, charges_non_recuperables_annuelles = ?8,
           mensualite_emprunt = ?9, date_fin_pret = ?10, apport_initial = ?11, updated_at = CURRENT_TIMESTAMP
     WHERE id = ?12 AND owner_id = ?13 AND deleted_at IS NULL)sql",
                  form.nom, form.adresse, form.commentaire, form.valeur_acquisition, form.date_achat,
                  form.taxe_fonciere_annuelle, form.assurance_pno_annuelle, form.charges_non_recuperables_annuelles,
                  form.mensualite_emprunt, form.date_fin_pret, form.apport_initial, *form.id, owner));
  // One statement: when it matched no row, nothing was written.
  if (db->changes() == 0) return fail(std::string(kImmeubleNotFoundText));
  return {};
}

Result<void> delete_immeuble(AppState& state, std::int64_t id) {
  return delete_to_trash(state, "immeuble", "nom", id, kImmeubleTrashNote, kImmeubleGoneText);
}

// ---- figures ---------------------------------------------------------------------

Result<BuildingStats> get_building_stats(AppState& state, std::int64_t building_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Has to come before the computation, which is given no owner and could not tell whose building
  // it reads.
  FW_TRY(require_live_building(*db, building_id, owner));
  return compute_building_stats(*db, building_id);
}

Result<BuildingFinancialStats> get_building_financial_stats(AppState& state, std::int64_t building_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  FW_TRY(require_live_building(*db, building_id, owner));
  FW_TRY_ASSIGN(costs, read_building_costs(*db, building_id));
  FW_TRY_ASSIGN(income, compute_building_monthly_income(*db, building_id));
  auto figures = building_financial_figures(costs, income);
  // The label is an extra: if today's text does not parse, the figures are still returned with the
  // label left as it was built.
  if (const auto today = read_date(local_today())) {
    figures.loan_remaining_label = loan_remaining_label(costs.date_fin_pret, *today);
  }
  return figures;
}

Result<BuildingAdjustedKpis> get_building_adjusted_kpis(AppState& state, std::int64_t building_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // Here the current year is an input of the computation, so an unreadable day fails the command
  // instead of being passed over as in the financial figures.
  const auto today = read_date(local_today());
  if (!today) return fail(std::string(kTodayUnreadableText));
  return compute_building_adjusted_kpis(*db, building_id, static_cast<int>(today->year()));
}

}  // namespace fw
