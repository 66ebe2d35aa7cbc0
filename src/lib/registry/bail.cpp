/*
 * Registers reading and saving a bail, looked up by locataireId, and the list of bail options.
 */
#include "commands/bail.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_bail_commands(CommandTable& table) {
  table.add("get_bail", &get_bail, {"locataireId"});
  table.add("save_bail", &save_bail, {"bail"});
  table.add("list_bail_options", &list_bail_options);
}

}  // namespace fw
