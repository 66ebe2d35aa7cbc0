/*
 * Registers list, create, update and delete for lots, with the list taking an immeubleId, and the
 * occupancy query of one lot.
 */
#include "commands/lot.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_lot_commands(CommandTable& table) {
  table.add("list_lots", &list_lots, {"immeubleId"});
  table.add("create_lot", &create_lot, {"form"});
  table.add("update_lot", &update_lot, {"form"});
  table.add("delete_lot", &delete_lot, {"id"});
  table.add("get_lot_occupancy", &get_lot_occupancy, {"lotId"});
}

}  // namespace fw
