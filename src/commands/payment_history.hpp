#pragma once
// One tenant's months as stored, oldest first, with the totals of the selection.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct PaymentHistoryEntry {
  std::int64_t id = 0;
  std::int64_t locataire_id = 0;
  std::string mois;
  double total_du = 0;
  double total_percu = 0;
  double reste_a_charge = 0;
  double encours_cumule = 0;
  std::optional<std::string> paiement_date;
  std::optional<std::string> paiement_moyen;
  std::optional<std::string> commentaire;
};
FW_RECORD(PaymentHistoryEntry, id, locataire_id, mois, total_du, total_percu, reste_a_charge, encours_cumule,
          paiement_date, paiement_moyen, commentaire)

struct PaymentHistory {
  double total_du = 0;
  double total_percu = 0;
  double total_reste = 0;
  double encours_final = 0;
  std::vector<PaymentHistoryEntry> entries;
};
FW_RECORD(PaymentHistory, total_du, total_percu, total_reste, encours_final, entries)

// Not owner-scoped: any tenant's rows; `annee` (four digits) keeps one year.
Result<PaymentHistory> get_payment_history(AppState& state, std::int64_t locataire_id,
                                           std::optional<std::string> annee);

}  // namespace fw
