/*
 * Registers the trash commands. A soft delete names the entity by type and id; restoring and
 * purging go by the trashId instead.
 */
#include "commands/trash.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_trash_commands(CommandTable& table) {
  table.add("soft_delete_entity", &soft_delete_entity, {"entityType", "entityId", "reason"});
  table.add("list_trash_entries", &list_trash_entries);
  table.add("restore_entity", &restore_entity, {"trashId"});
  table.add("purge_trash_entry", &purge_trash_entry, {"trashId"});
}

}  // namespace fw
