/*
 * Registers the version query, a command that needs no application state.
 */
#include "commands/app.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_app_commands(CommandTable& table) { table.add_stateless("get_app_version", &get_app_version); }

}  // namespace fw
