/*
 * Declares the records that carry owners in and out and the commands that list, save and select
 * them.
 */
#pragma once
// Owners ("multi-structures") and the active owner.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "services/app_state.hpp"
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
  // Empty makes save_owner insert a new row; a set id must name an existing owner, whose fields
  // are then overwritten.
  std::optional<std::int64_t> id;
  std::string name;
  std::string legal_type;
  std::string email;
  std::string phone;
  bool active = true;
};
FW_RECORD(OwnerForm, id, name, legal_type, email, phone, active)

Result<std::vector<Owner>> list_owners(AppState& state);
Result<std::int64_t> save_owner(AppState& state, OwnerForm form);
// A missing setting gives an empty optional, not an error.
Result<std::optional<std::int64_t>> get_active_owner_id(AppState& state);
Result<void> set_active_owner_id(AppState& state, std::int64_t owner_id);

}  // namespace fw
