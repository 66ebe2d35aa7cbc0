#pragma once
// Works of the active owner's buildings: list, save, delete, statistics, and
// the detail of one work.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_state.hpp"
#include "services/work_detail_service.hpp"
#include "util/record.hpp"

namespace fw {

inline constexpr std::string_view kImmeubleIntrouvableText = "Immeuble introuvable";
inline constexpr std::string_view kImmeubleInterditText = "Accès non autorisé à cet immeuble";
inline constexpr std::string_view kTravauxIntrouvablesText = "Travaux introuvables";
inline constexpr std::string_view kTravauxInterditsText = "Accès non autorisé à ces travaux";
inline constexpr std::string_view kLotIntrouvableText = "Lot introuvable pour le bailleur actif.";

struct TravauxForm {
  std::optional<std::int64_t> id;
  std::optional<std::int64_t> immeuble_id;
  std::optional<std::int64_t> lot_id;
  std::optional<std::int64_t> artisan_id;
  std::string titre;
  std::string description;
  std::string categorie;
  std::optional<std::string> date_debut;
  std::optional<std::string> date_fin_prevue;
  std::optional<std::string> date_fin_reelle;
  double cout_prevu = 0;
  double cout_reel = 0;
  std::string priority;
  std::string statut;
  std::string notes;
};
FW_RECORD(TravauxForm, id, immeuble_id, lot_id, artisan_id, titre, description, categorie, date_debut, date_fin_prevue,
          date_fin_reelle, cout_prevu, cout_reel, priority, statut, notes)

// The eighteen columns of the works list query, in order.
struct TravauxRow {
  std::int64_t id = 0;
  std::optional<std::int64_t> immeuble_id;
  std::optional<std::string> immeuble_nom;
  std::optional<std::int64_t> lot_id;
  std::optional<std::string> lot_ref;
  std::optional<std::int64_t> artisan_id;
  std::optional<std::string> artisan_nom;
  std::string titre;
  std::string description;
  std::string categorie;
  std::optional<std::string> date_debut;
  std::optional<std::string> date_fin_prevue;
  std::optional<std::string> date_fin_reelle;
  double cout_prevu = 0;
  double cout_reel = 0;
  std::string priority;
  std::string statut;
  std::string notes;
};
FW_RECORD(TravauxRow, id, immeuble_id, immeuble_nom, lot_id, lot_ref, artisan_id, artisan_nom, titre, description,
          categorie, date_debut, date_fin_prevue, date_fin_reelle, cout_prevu, cout_reel, priority, statut, notes)

struct Travaux {
  std::int64_t id = 0;
  std::optional<std::int64_t> immeuble_id;
  std::optional<std::string> immeuble_nom;
  std::optional<std::int64_t> lot_id;
  std::optional<std::string> lot_ref;
  std::optional<std::int64_t> artisan_id;
  std::optional<std::string> artisan_nom;
  std::string titre;
  std::string description;
  std::string categorie;
  std::optional<std::string> date_debut;
  std::optional<std::string> date_fin_prevue;
  std::optional<std::string> date_fin_reelle;
  double cout_prevu = 0;
  double cout_reel = 0;
  std::string priority;
  std::string statut;
  double budget_variance_amount = 0;
  std::optional<double> budget_variance_percent;
  bool is_overdue = false;
  std::string notes;
};
FW_RECORD(Travaux, id, immeuble_id, immeuble_nom, lot_id, lot_ref, artisan_id, artisan_nom, titre, description,
          categorie, date_debut, date_fin_prevue, date_fin_reelle, cout_prevu, cout_reel, priority, statut,
          budget_variance_amount, budget_variance_percent, is_overdue, notes)

struct TravauxStats {
  std::int64_t total = 0;
  std::int64_t planifies = 0;
  std::int64_t en_cours = 0;
  std::int64_t termines = 0;
  std::int64_t overdue = 0;
  double cout_prevu_total = 0;
  double cout_reel_total = 0;
  double depassement_global = 0;
  double taux_avancement = 0;
};
FW_RECORD(TravauxStats, total, planifies, en_cours, termines, overdue, cout_prevu_total, cout_reel_total,
          depassement_global, taux_avancement)

// One list row with its variance and its overdue flag against `today`.
Travaux map_travaux_row(TravauxRow row, std::chrono::year_month_day today);

Result<std::vector<Travaux>> list_travaux(AppState& state, std::optional<std::int64_t> immeuble_id,
                                          std::optional<std::int64_t> lot_id, std::optional<std::string> statut);
Result<std::int64_t> save_travaux(AppState& state, TravauxForm form);
Result<void> delete_travaux(AppState& state, std::int64_t id);
Result<TravauxStats> get_travaux_stats(AppState& state);
Result<WorkDetails> get_work_details(AppState& state, std::int64_t work_id);

}  // namespace fw
