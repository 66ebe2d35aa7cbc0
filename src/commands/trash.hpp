/*
 * Declares the trash entry as it is listed and the commands around it. Soft deletion takes an
 * entity's type and id, while restoring and purging take the id of a trash entry.
 */
#pragma once
// The trash: soft deletion of an entity, restoring and purging its entry.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct TrashEntry {
  std::int64_t id = 0;
  std::string entity_type;
  std::int64_t entity_id = 0;
  // Empty when the entry records no owner.
  std::optional<std::int64_t> owner_id;
  std::string deleted_at;
  std::string reason;
};
FW_RECORD(TrashEntry, id, entity_type, entity_id, owner_id, deleted_at, reason)

Result<void> soft_delete_entity(AppState& state, std::string entity_type, std::int64_t entity_id,
                                std::optional<std::string> reason);
Result<std::vector<TrashEntry>> list_trash_entries(AppState& state);
// Fails for a purged entry, or for a tenant whose lot another live tenant now holds.
Result<void> restore_entity(AppState& state, std::int64_t trash_id);
Result<void> purge_trash_entry(AppState& state, std::int64_t trash_id);

}  // namespace fw
