/*
 * Declares the lot records and the operations on them. Listing returns Lot with Money amounts,
 * while creation and update take LotForm with amounts as typed; both share LotFields, so a field
 * added there reaches the two. LotOccupancy is read separately, for one lot at a time.
 */
#pragma once
// Lots of the active owner's buildings, their status and their occupancy.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_state.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

// What a lot's form edits; the record adds its id and its building's name.
template <class Amount>
struct LotFields {
  std::int64_t immeuble_id = 0;
  std::string reference_code;
  std::string type_lot;
  double surface = 0;
  std::int64_t pieces = 0;
  std::string dpe;
  Amount loyer_cible{};
  Amount charges{};
  // A status code when listed; in a form, text that must parse as a status or the write is
  // refused.
  std::string statut;
  std::string commentaire;
};

struct Lot : LotFields<Money> {
  std::int64_t id = 0;
  std::string immeuble_nom;
};
FW_RECORD(Lot, id, immeuble_id, immeuble_nom, reference_code, type_lot, surface, pieces, dpe, loyer_cible, charges,
          statut, commentaire)

struct LotForm : LotFields<TypedEuros> {
  // Required by update_lot, which fails without it; create_lot does not read it.
  std::optional<std::int64_t> id;
};
FW_RECORD(LotForm, id, immeuble_id, reference_code, type_lot, surface, pieces, dpe, loyer_cible, charges, statut,
          commentaire)

struct LotOccupancy {
  std::int64_t lot_id = 0;
  // None when the lot is vacant.
  std::optional<std::int64_t> tenant_id;
  std::optional<std::string> tenant_name;
  std::optional<std::string> entry_date;
  Money security_deposit;
  std::optional<std::string> last_payment_date;
  Money current_arrears;
  // The end date of the tenant's lease; none when there is no lease or it has no end.
  std::optional<std::string> last_rental_date;
};
FW_RECORD(LotOccupancy, lot_id, tenant_id, tenant_name, entry_date, security_deposit, last_payment_date,
          current_arrears, last_rental_date)

Result<std::vector<Lot>> list_lots(AppState& state, std::optional<std::int64_t> immeuble_id);
Result<std::int64_t> create_lot(AppState& state, LotForm form);
Result<void> update_lot(AppState& state, LotForm form);
Result<void> delete_lot(AppState& state, std::int64_t id);
Result<LotOccupancy> get_lot_occupancy(AppState& state, std::int64_t lot_id);

}  // namespace fw
