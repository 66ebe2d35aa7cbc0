/*
 * Registers list, create, update and delete for immeubles and three statistics queries. The
 * queries name their key buildingId, while delete takes id, and create and update take a form.
 */
#include "commands/immeuble.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_immeuble_commands(CommandTable& table) {
  table.add("list_immeubles", &list_immeubles);
  table.add("create_immeuble", &create_immeuble, {"form"});
  table.add("update_immeuble", &update_immeuble, {"form"});
  table.add("delete_immeuble", &delete_immeuble, {"id"});
  table.add("get_building_stats", &get_building_stats, {"buildingId"});
  table.add("get_building_financial_stats", &get_building_financial_stats, {"buildingId"});
  table.add("get_building_adjusted_kpis", &get_building_adjusted_kpis, {"buildingId"});
}

}  // namespace fw
