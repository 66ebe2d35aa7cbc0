/*
 * Registers the commands for travaux; the list takes immeubleId, lotId and statut, while delete
 * uses id and the details query workId.
 */
#include "commands/travaux.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_travaux_commands(CommandTable& table) {
  table.add("list_travaux", &list_travaux, {"immeubleId", "lotId", "statut"});
  table.add("save_travaux", &save_travaux, {"form"});
  table.add("delete_travaux", &delete_travaux, {"id"});
  table.add("get_travaux_stats", &get_travaux_stats);
  table.add("get_work_details", &get_work_details, {"workId"});
}

}  // namespace fw
