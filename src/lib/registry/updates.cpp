/*
 * Registers recording an update check, with both versions and a status, and listing the update
 * events.
 */
#include "commands/updates.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_updates_commands(CommandTable& table) {
  table.add("record_update_check", &record_update_check, {"fromVersion", "toVersion", "status"});
  table.add("list_update_events", &list_update_events);
}

}  // namespace fw
