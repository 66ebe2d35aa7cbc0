/*
 * Registers the dashboard's one query, which takes no arguments.
 */
#include "commands/dashboard.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_dashboard_commands(CommandTable& table) { table.add("get_dashboard_stats", &get_dashboard_stats); }

}  // namespace fw
