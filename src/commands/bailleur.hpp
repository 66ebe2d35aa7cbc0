#pragma once
// The landlord identity printed on receipts (one per owner).

#include <cstdint>
#include <string>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct Bailleur {
  std::int64_t id = 0;
  std::string nom;
  std::string societe;
  std::string adresse;
  std::string codepostal;
  std::string ville;
  std::string siret;
  std::string email;
  std::string telephone;
  std::string signature_path;
};
FW_RECORD(Bailleur, id, nom, societe, adresse, codepostal, ville, siret, email, telephone, signature_path)

Result<Bailleur> get_bailleur(AppState& state);
Result<void> save_bailleur(AppState& state, Bailleur bailleur);

}  // namespace fw
