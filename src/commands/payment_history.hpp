#pragma once
// One tenant's months as stored, oldest first, with the totals of the selection.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

struct PaymentHistoryEntry {
  std::int64_t id = 0;
  std::int64_t locataire_id = 0;
  std::string mois;
  Money total_du;
  Money total_percu;
  Money reste_a_charge;
  Money encours_cumule;
  std::optional<std::string> paiement_date;
  std::optional<std::string> paiement_moyen;
  std::optional<std::string> commentaire;
};
FW_RECORD(PaymentHistoryEntry, id, locataire_id, mois, total_du, total_percu, reste_a_charge, encours_cumule,
          paiement_date, paiement_moyen, commentaire)

struct PaymentHistory {
  Money total_du;
  Money total_percu;
  Money total_reste;
  Money encours_final;
  std::vector<PaymentHistoryEntry> entries;
};
FW_RECORD(PaymentHistory, total_du, total_percu, total_reste, encours_final, entries)

// Not owner-scoped: any tenant's rows; `annee` (four digits) keeps one year.
Result<PaymentHistory> get_payment_history(AppState& state, std::int64_t locataire_id,
                                           std::optional<std::string> annee);

}  // namespace fw
