/*
 * Registers the file and folder pickers, which need no application state.
 */
#include "commands/pickers.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_pickers_commands(CommandTable& table) {
  table.add_stateless("select_file", &select_file);
  table.add_stateless("select_folder", &select_folder);
}

}  // namespace fw
