/*
 * Every command takes the AppState and answers a Result, so callers must check for an error before
 * using the value.
 */
#pragma once
// The contractors' register, shared by every owner, with each contractor's
// figures and detail.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_state.hpp"
#include "services/contractor_detail_service.hpp"
#include "services/contractor_stats_repository.hpp"
#include "services/texts/artisan.hpp"
#include "util/record.hpp"

namespace fw {

// Without an id the form creates a contractor. With one it replaces all the editable fields of
// that row, so a field left unset overwrites what was stored.
struct ArtisanForm : ArtisanFields {
  std::optional<std::int64_t> id;
};
FW_RECORD(ArtisanForm, id, nom, specialite, telephone, email, siret, assurance, rib, rating, rating_comment, notes)

Result<std::vector<Artisan>> list_artisans(AppState& state);
// Answers the id of the saved row, whether new or edited.
Result<std::int64_t> save_artisan(AppState& state, ArtisanForm form);
Result<void> delete_artisan(AppState& state, std::int64_t id);
Result<std::vector<ContractorStats>> get_contractor_stats(AppState& state, std::optional<std::int64_t> contractor_id);
Result<ContractorDetails> get_contractor_details(AppState& state, std::int64_t contractor_id);

}  // namespace fw
