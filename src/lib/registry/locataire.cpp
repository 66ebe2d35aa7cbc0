/*
 * Registers list, create, update and delete for locataires; only the update takes a second
 * argument, depuisMois, beside the form.
 */
#include "commands/locataire.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_locataire_commands(CommandTable& table) {
  table.add("list_locataires", &list_locataires);
  table.add("create_locataire", &create_locataire, {"form"});
  table.add("update_locataire", &update_locataire, {"form", "depuisMois"});
  table.add("delete_locataire", &delete_locataire, {"id"});
}

}  // namespace fw
