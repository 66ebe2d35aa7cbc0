#pragma once
// The dashboard's figures for the active owner: this month's receipts and
// collection, occupancy, rent against fixed charges and loan payments (with
// the previous month), and the works.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/money.hpp"
#include "util/record.hpp"
#include "util/sqlite.hpp"

namespace fw {

struct TopEncoursEntry {
  std::string locataire_nom;
  Money encours;
};
FW_RECORD(TopEncoursEntry, locataire_nom, encours)

// Amounts are euros and rates percentages. Sums and differences of stored
// amounts are exact cents; the rates and the monthly figures that hold a
// twelfth of yearly costs are unrounded, and the page rounds each once where it
// shows it, so that a year of twelve months of 1043.333… shows 12520.00.
struct DashboardStats {
  std::int64_t total_locataires = 0;
  Money encours_total;
  std::int64_t quittances_mois_courant = 0;
  std::int64_t quittances_a_valider = 0;
  std::int64_t quittances_a_envoyer = 0;
  std::int64_t quittances_envoyees_mois = 0;
  std::int64_t locataires_en_retard = 0;
  Money total_du_mois;
  Money total_percu_mois;
  double taux_encaissement_mois = 0;
  std::vector<TopEncoursEntry> top_encours;  // kept for the interface, never filled
  std::int64_t total_immeubles = 0;
  std::int64_t total_lots = 0;
  std::int64_t lots_occupes = 0;
  double taux_occupation_global = 0;
  Money revenus_mensuels;
  double depenses_fixes_mensuelles = 0;
  Money depenses_travaux_mois;
  double solde_net_mois = 0;
  Money revenus_mensuels_precedent;
  double depenses_fixes_mensuelles_precedent = 0;
  double solde_net_mois_precedent = 0;
  Money cashflow_annuel_projete;
  Money travaux_prevus_restants;
  std::int64_t total_chantiers = 0;
  std::int64_t chantiers_termines = 0;
  std::int64_t chantiers_en_cours = 0;
  std::int64_t chantiers_en_retard = 0;
  Money travaux_cout_prevu_total;
  Money travaux_cout_reel_total;
  Money travaux_variance_total;
  std::int64_t documents_artisan_expires = 0;
  std::int64_t travaux_en_retard = 0;
};
FW_RECORD(DashboardStats, total_locataires, encours_total, quittances_mois_courant, quittances_a_valider,
          quittances_a_envoyer, quittances_envoyees_mois, locataires_en_retard, total_du_mois, total_percu_mois,
          taux_encaissement_mois, top_encours, total_immeubles, total_lots, lots_occupes, taux_occupation_global,
          revenus_mensuels, depenses_fixes_mensuelles, depenses_travaux_mois, solde_net_mois,
          revenus_mensuels_precedent, depenses_fixes_mensuelles_precedent, solde_net_mois_precedent,
          cashflow_annuel_projete, travaux_prevus_restants, total_chantiers, chantiers_termines, chantiers_en_cours,
          chantiers_en_retard, travaux_cout_prevu_total, travaux_cout_reel_total, travaux_variance_total,
          documents_artisan_expires, travaux_en_retard)

// The figures of `owner` on the local day `today`: the current month is
// today's, the previous month the one before it. A query that fails is the
// error, with the database's text.
Result<DashboardStats> compute_dashboard_stats(Database& db, std::int64_t owner, std::chrono::year_month_day today);

Result<DashboardStats> get_dashboard_stats(AppState& state);

}  // namespace fw
