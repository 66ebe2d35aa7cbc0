/*
 * Registers the commands that read and save the backup settings and the one that creates a
 * database backup, given a targetDir.
 */
#include "commands/backup.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_backup_commands(CommandTable& table) {
  table.add("get_backup_settings", &get_backup_settings);
  table.add("save_backup_settings", &save_backup_settings, {"settings"});
  table.add("create_database_backup", &create_database_backup, {"targetDir"});
}

}  // namespace fw
