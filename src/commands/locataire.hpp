#pragma once
// Tenants of the active owner and the lot each one occupies.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

// What a tenant's form edits; the record adds its id and owner.
template <class Amount>
struct LocataireFields {
  std::string nom;
  std::string adresse;
  std::string codepostal;
  std::string ville;
  std::string logement;
  std::optional<std::int64_t> lot_id;
  std::string email;
  std::string telephone;
  Amount loyer{};
  Amount charges{};
  std::optional<Amount> caf_fixe;
  Amount encours_initial{};
};

struct Locataire : LocataireFields<Money> {
  std::int64_t id = 0;
  std::optional<std::int64_t> bailleur_id;
};
FW_RECORD(Locataire, id, nom, adresse, codepostal, ville, logement, lot_id, email, telephone, loyer, charges, caf_fixe,
          encours_initial, bailleur_id)

struct LocataireForm : LocataireFields<TypedEuros> {
  std::optional<std::int64_t> id;
};
FW_RECORD(LocataireForm, id, nom, adresse, codepostal, ville, logement, lot_id, email, telephone, loyer, charges,
          caf_fixe, encours_initial)

Result<std::vector<Locataire>> list_locataires(AppState& state);
Result<std::int64_t> create_locataire(AppState& state, LocataireForm form);
// A change of rent or charges applies from `depuis_mois` ("YYYY-MM", the
// current month when none is given) on, to the stored months and to the
// tenant's periods; earlier months keep the figures they are owed under.
Result<void> update_locataire(AppState& state, LocataireForm form, std::optional<std::string> depuis_mois);
Result<void> delete_locataire(AppState& state, std::int64_t id);

}  // namespace fw
