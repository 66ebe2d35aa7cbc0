/*
 * Reads one tenant's monthly rent rows, optionally for one year, adds up three of their amounts
 * and takes the closing balance from the last row.
 */
#include "commands/payment_history.hpp"

#include "util/dates.hpp"
#include "util/money.hpp"

namespace fw {

Result<PaymentHistory> get_payment_history(AppState& state, std::int64_t locataire_id,
                                           std::optional<std::string> annee) {
  if (annee) FW_TRY(validate_annee(*annee));
  FW_TRY_ASSIGN(db, lock_connection(state));
  // The year test compares five characters: "2024" keeps "2024-03" because both sides give
  // "2024-".
  FW_TRY_ASSIGN(entries, db->query_all<PaymentHistoryEntry>(R"sql(
    SELECT id, locataire_id, mois, total_du, total_percu, reste_a_charge, encours_cumule,
           paiement_date, paiement_moyen, commentaire
      FROM loyer_mensuel
     WHERE locataire_id = ?1 AND (?2 IS NULL OR substr(mois, 1, 5) = ?2 || '-')
     ORDER BY mois)sql",
                                                            locataire_id, annee));
  PaymentHistory history;
  for (const auto& entry : entries) {
    history.total_du += entry.total_du;
    history.total_percu += entry.total_percu;
    history.total_reste += entry.reste_a_charge;
  }
  // The balance is already cumulative, so the latest month's value is taken, not a sum; read it
  // before entries is moved.
  if (!entries.empty()) history.encours_final = entries.back().encours_cumule;
  history.entries = std::move(entries);
  return history;
}

}  // namespace fw
