/*
 * Registers the locataire import, which takes YAML content rather than a path.
 */
#include "commands/import.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_import_commands(CommandTable& table) {
  table.add("import_yaml_locataire", &import_yaml_locataire, {"yamlContent"});
}

}  // namespace fw
