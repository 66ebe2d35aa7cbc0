#pragma once
// Moving a row to the trash: its mark, its trash entry and its journal line.

#include <cstdint>
#include <optional>
#include <string_view>

#include "services/app_state.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// Records a soft deletion in the trash; the caller's transaction holds it.
Status add_trash_entry(Database& db, std::string_view entity_type, std::int64_t entity_id,
                       std::optional<std::int64_t> owner_id, std::string_view reason);

// A page's delete command: soft-deletes the active owner's live row `id` of
// `table` (a trash table) with its trash entry and its journal line named by
// `label_column`, in one transaction; fails with `refusal` when there is no
// such row.
Status delete_to_trash(AppState& state, std::string_view table, std::string_view label_column, std::int64_t id,
                       std::string_view reason, std::string_view refusal);

}  // namespace fw
