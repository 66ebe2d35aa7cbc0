/*
 * Registers the IRL index commands and the rent revision, where applying takes the preview's two
 * keys and adds effectiveDate.
 */
#include "commands/irl.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_irl_commands(CommandTable& table) {
  table.add("list_irl_indexes", &list_irl_indexes);
  table.add("upsert_irl_index", &upsert_irl_index, {"year", "quarter", "value", "source"});
  table.add("preview_rent_revision", &preview_rent_revision, {"bailId", "newIrl"});
  table.add("apply_rent_revision", &apply_rent_revision, {"bailId", "newIrl", "effectiveDate"});
}

}  // namespace fw
