/*
 * Registers the version command as stateless: its handler takes no AppState.
 */
#include <string>

#include "lib/command_table.hpp"

namespace fw {

Result<std::string> get_app_version() { return std::string("1.0.0"); }

void register_app_commands(CommandTable& table) { table.add_stateless("get_app_version", &get_app_version); }

}  // namespace fw
