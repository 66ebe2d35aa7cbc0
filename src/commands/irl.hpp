#pragma once
// IRL index values, and a lease's rent revised by a new index: previewed, then
// applied in one transaction.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/money.hpp"
#include "util/record.hpp"

namespace fw {

struct IrlIndex {
  std::int64_t id = 0;
  std::int64_t year = 0;
  std::int64_t quarter = 0;
  double value = 0;
  std::string source;
};
FW_RECORD(IrlIndex, id, year, quarter, value, source)

struct RentRevisionPreview {
  std::int64_t bail_id = 0;
  std::int64_t locataire_id = 0;
  std::string locataire_nom;
  double old_rent = 0;       // as stored, fractions of a cent from older versions included
  double reference_irl = 0;  // the lease's reference, or the new index on a first revision
  double new_irl = 0;
  Money new_rent;
};
FW_RECORD(RentRevisionPreview, bail_id, locataire_id, locataire_nom, old_rent, reference_irl, new_irl, new_rent)

Result<std::vector<IrlIndex>> list_irl_indexes(AppState& state);
Result<void> upsert_irl_index(AppState& state, std::int64_t year, std::int64_t quarter, double value,
                              std::optional<std::string> source);
Result<RentRevisionPreview> preview_rent_revision(AppState& state, std::int64_t bail_id, double new_irl);
Result<void> apply_rent_revision(AppState& state, std::int64_t bail_id, double new_irl, std::string effective_date);

}  // namespace fw
