/*
 * Registers the pair that fills in demo data and clears it again.
 */
#include "commands/demo_data.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_demo_data_commands(CommandTable& table) {
  table.add("seed_demo_data", &seed_demo_data);
  table.add("clean_demo_data", &clean_demo_data);
}

}  // namespace fw
