#pragma once
// Owners ("multi-structures") and the trash.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct Owner {
  std::int64_t id = 0;
  std::string name;
  std::string legal_type;
  std::string email;
  std::string phone;
  bool active = false;
};
FW_RECORD(Owner, id, name, legal_type, email, phone, active)

struct OwnerForm {
  std::optional<std::int64_t> id;
  std::string name;
  std::string legal_type;
  std::string email;
  std::string phone;
  bool active = true;
};
FW_RECORD(OwnerForm, id, name, legal_type, email, phone, active)

struct TrashEntry {
  std::int64_t id = 0;
  std::string entity_type;
  std::int64_t entity_id = 0;
  std::optional<std::int64_t> owner_id;
  std::string deleted_at;
  std::string reason;
};
FW_RECORD(TrashEntry, id, entity_type, entity_id, owner_id, deleted_at, reason)

Result<std::vector<Owner>> list_owners(AppState& state);
Result<std::int64_t> save_owner(AppState& state, OwnerForm form);
Result<std::optional<std::int64_t>> get_active_owner_id(AppState& state);
Result<void> set_active_owner_id(AppState& state, std::int64_t owner_id);

Result<void> soft_delete_entity(AppState& state, std::string entity_type, std::int64_t entity_id,
                                std::optional<std::string> reason);
Result<std::vector<TrashEntry>> list_trash_entries(AppState& state);
Result<void> restore_entity(AppState& state, std::int64_t trash_id);
Result<void> purge_trash_entry(AppState& state, std::int64_t trash_id);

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
