/*
 * Registers listing and saving owners, and the pair that reads and sets which owner is active.
 */
#include "commands/owners.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_owners_commands(CommandTable& table) {
  table.add("list_owners", &list_owners);
  table.add("save_owner", &save_owner, {"form"});
  table.add("get_active_owner_id", &get_active_owner_id);
  table.add("set_active_owner_id", &set_active_owner_id, {"ownerId"});
}

}  // namespace fw
