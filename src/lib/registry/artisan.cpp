/*
 * Registers the artisan commands: list, save and delete, plus two queries, statistics and details,
 * that are keyed by contractorId instead of id.
 */
#include "commands/artisan.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_artisan_commands(CommandTable& table) {
  table.add("list_artisans", &list_artisans);
  table.add("save_artisan", &save_artisan, {"form"});
  table.add("delete_artisan", &delete_artisan, {"id"});
  table.add("get_contractor_stats", &get_contractor_stats, {"contractorId"});
  table.add("get_contractor_details", &get_contractor_details, {"contractorId"});
}

}  // namespace fw
