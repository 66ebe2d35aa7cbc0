/*
 * Registers the application password commands and the folder settings of the interface.
 */
#include "commands/configuration.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_configuration_commands(CommandTable& table) {
  table.add("save_app_password", &save_app_password, {"password"});
  // The dispatcher puts this name, too, to refuse_while_locked before the handler runs.
  table.add("verify_app_password", &verify_app_password, {"password"});
  table.add("get_app_password_guard_status", &get_app_password_guard_status);
  table.add("is_app_password_enabled", &is_app_password_enabled);
  table.add("get_ui_paths_config", &get_ui_paths_config);
  table.add("save_ui_paths_config", &save_ui_paths_config, {"backupDir", "reportDir"});
}

}  // namespace fw
