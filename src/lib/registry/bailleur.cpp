/*
 * Registers reading and saving the bailleur; the read takes no arguments.
 */
#include "commands/bailleur.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_bailleur_commands(CommandTable& table) {
  table.add("get_bailleur", &get_bailleur);
  table.add("save_bailleur", &save_bailleur, {"bailleur"});
}

}  // namespace fw
