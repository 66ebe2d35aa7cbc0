#pragma once
// A tenant's months: payments, expense lines, and the figures derived from
// them up to the running balance.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_state.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

struct LoyerMensuel {
  std::int64_t id = 0;
  std::int64_t locataire_id = 0;
  std::string loc_nom;
  std::string mois;
  Money montant_locataire;
  Money montant_caf;
  std::optional<std::string> paiement_date;
  std::optional<std::string> paiement_moyen;
  Money total_depenses;
  Money total_du;
  Money total_percu;
  Money reste_a_charge;
  Money encours_cumule;
  std::optional<std::string> commentaire;
  // The rent and charges the month is owed under.
  Money loyer_du;
  Money charges_du;
};
FW_RECORD(LoyerMensuel, id, locataire_id, loc_nom, mois, montant_locataire, montant_caf, paiement_date, paiement_moyen,
          total_depenses, total_du, total_percu, reste_a_charge, encours_cumule, commentaire, loyer_du, charges_du)

struct LoyerForm {
  std::int64_t locataire_id = 0;
  std::string mois;
  TypedEuros montant_locataire = 0;
  TypedEuros montant_caf = 0;
  std::optional<std::string> paiement_date;
  std::optional<std::string> paiement_moyen;
  std::optional<std::string> commentaire;
};
FW_RECORD(LoyerForm, locataire_id, mois, montant_locataire, montant_caf, paiement_date, paiement_moyen, commentaire)

struct Depense {
  std::int64_t id = 0;
  std::int64_t locataire_id = 0;
  std::string mois;
  std::string label;
  Money montant;
};
FW_RECORD(Depense, id, locataire_id, mois, label, montant)

struct DepenseForm {
  std::optional<std::int64_t> id;
  std::int64_t locataire_id = 0;
  std::string mois;
  std::string label;
  TypedEuros montant = 0;
};
FW_RECORD(DepenseForm, id, locataire_id, mois, label, montant)

// A tenant's rent and charges from a month on, up to its next period.
struct RentPeriod {
  std::int64_t locataire_id = 0;
  std::string from_month;  // "" for the earliest month
  Money loyer;
  Money charges;
};
FW_RECORD(RentPeriod, locataire_id, from_month, loyer, charges)

Result<std::vector<LoyerMensuel>> list_loyers(AppState& state, std::optional<std::int64_t> locataire_id,
                                              std::optional<std::string> mois);
Result<void> upsert_loyer(AppState& state, LoyerForm form);
// The periods of the active owner's tenants (or of one), by tenant, oldest first.
Result<std::vector<RentPeriod>> list_rent_periods(AppState& state, std::optional<std::int64_t> locataire_id);

Result<std::vector<Depense>> list_depenses(AppState& state, std::int64_t locataire_id, std::string mois);
Result<void> upsert_depense(AppState& state, DepenseForm form);
Result<void> delete_depense(AppState& state, std::int64_t id, std::int64_t locataire_id, std::string mois);

}  // namespace fw
