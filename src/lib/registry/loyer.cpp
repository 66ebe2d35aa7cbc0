/*
 * Registers the commands for loyers, rent periods and depenses. Deleting a depense takes
 * locataireId and mois, the keys of its list, as well as the id.
 */
#include "commands/loyer.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_loyer_commands(CommandTable& table) {
  table.add("list_loyers", &list_loyers, {"locataireId", "mois"});
  table.add("upsert_loyer", &upsert_loyer, {"form"});
  table.add("list_rent_periods", &list_rent_periods, {"locataireId"});
  table.add("list_depenses", &list_depenses, {"locataireId", "mois"});
  table.add("upsert_depense", &upsert_depense, {"form"});
  table.add("delete_depense", &delete_depense, {"id", "locataireId", "mois"});
}

}  // namespace fw
