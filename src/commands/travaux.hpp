/*
 * Declares the form a work is saved from, the statistics record and the commands that use them.
 * One form serves both creation and update, and the statistics cover all works of the active owner
 * at once.
 */
#pragma once
// Works of the active owner's buildings: list, save, delete, statistics, and
// the detail of one work.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_state.hpp"
#include "services/texts/shared.hpp"
#include "services/texts/travaux.hpp"
#include "services/work_detail_service.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

struct TravauxForm : WorkFields {
  // Absent creates a new work; present updates that work, which must belong to the active owner.
  std::optional<std::int64_t> id;
};
FW_RECORD(TravauxForm, id, immeuble_id, lot_id, artisan_id, titre, description, categorie, date_debut, date_fin_prevue,
          date_fin_reelle, cout_prevu, cout_reel, priority, statut, notes)

struct TravauxStats {
  std::int64_t total = 0;
  std::int64_t planifies = 0;
  std::int64_t en_cours = 0;
  std::int64_t termines = 0;
  // Unfinished works whose planned end lies before today.
  std::int64_t overdue = 0;
  Money cout_prevu_total;
  Money cout_reel_total;
  // Actual total minus planned total, negative when less was spent than planned.
  Money depassement_global;
  // Finished works in percent of all, from 0 to 100; 0 when there are none.
  double taux_avancement = 0;
};
FW_RECORD(TravauxStats, total, planifies, en_cours, termines, overdue, cout_prevu_total, cout_reel_total,
          depassement_global, taux_avancement)

Result<std::vector<Travaux>> list_travaux(AppState& state, std::optional<std::int64_t> immeuble_id,
                                          std::optional<std::int64_t> lot_id, std::optional<std::string> statut);
// Returns the id of the work, whether new or updated.
Result<std::int64_t> save_travaux(AppState& state, TravauxForm form);
Result<void> delete_travaux(AppState& state, std::int64_t id);
Result<TravauxStats> get_travaux_stats(AppState& state);
Result<WorkDetails> get_work_details(AppState& state, std::int64_t work_id);

}  // namespace fw
