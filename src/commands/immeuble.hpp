#pragma once
// Buildings of the active owner, their statistics and financial figures.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_state.hpp"
#include "services/building_financial_service.hpp"
#include "services/texts/immeuble.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

// What a building's form edits; the record adds its id.
template <class Amount>
struct ImmeubleFields {
  std::string nom;
  std::string adresse;
  std::string commentaire;
  Amount valeur_acquisition{};
  std::optional<std::string> date_achat;
  Amount taxe_fonciere_annuelle{};
  Amount assurance_pno_annuelle{};
  Amount charges_non_recuperables_annuelles{};
  Amount mensualite_emprunt{};
  std::optional<std::string> date_fin_pret;
  Amount apport_initial{};
};

struct Immeuble : ImmeubleFields<Money> {
  std::int64_t id = 0;
};
FW_RECORD(Immeuble, id, nom, adresse, commentaire, valeur_acquisition, date_achat, taxe_fonciere_annuelle,
          assurance_pno_annuelle, charges_non_recuperables_annuelles, mensualite_emprunt, date_fin_pret, apport_initial)

struct ImmeubleForm : ImmeubleFields<TypedEuros> {
  std::optional<std::int64_t> id;
};
FW_RECORD(ImmeubleForm, id, nom, adresse, commentaire, valeur_acquisition, date_achat, taxe_fonciere_annuelle,
          assurance_pno_annuelle, charges_non_recuperables_annuelles, mensualite_emprunt, date_fin_pret, apport_initial)

Result<std::vector<Immeuble>> list_immeubles(AppState& state);
Result<std::int64_t> create_immeuble(AppState& state, ImmeubleForm form);
Result<void> update_immeuble(AppState& state, ImmeubleForm form);
Result<void> delete_immeuble(AppState& state, std::int64_t id);

Result<BuildingStats> get_building_stats(AppState& state, std::int64_t building_id);
Result<BuildingFinancialStats> get_building_financial_stats(AppState& state, std::int64_t building_id);
// Any existing building, whatever its owner or deletion mark.
Result<BuildingAdjustedKpis> get_building_adjusted_kpis(AppState& state, std::int64_t building_id);

// The loan's remaining time in words ("2 ans 4 mois", "Prêt terminé"), or none
// when the end date is missing or not a "%Y-%m-%d" day.
std::optional<std::string> loan_remaining_label(const std::optional<std::string>& end_date,
                                                std::chrono::year_month_day today);

}  // namespace fw
