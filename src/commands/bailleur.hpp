#pragma once
// The landlord identity printed on receipts (one per owner).

#include <cstdint>
#include <string>

#include "pdf/quittance_pdf.hpp"
#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

// The identity a receipt prints, with the row's id and the contact fields.
struct Bailleur : ReceiptLandlord {
  std::int64_t id = 0;
  std::string email;
  std::string telephone;
};
FW_RECORD(Bailleur, id, nom, societe, adresse, codepostal, ville, siret, email, telephone, signature_path)

Result<Bailleur> get_bailleur(AppState& state);
Result<void> save_bailleur(AppState& state, Bailleur bailleur);

}  // namespace fw
