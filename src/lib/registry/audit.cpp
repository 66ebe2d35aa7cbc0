/*
 * Registers the one audit log query, with limit, offset and entityType.
 */
#include "commands/audit.hpp"

#include "lib/registry/registry.hpp"

namespace fw {

void register_audit_commands(CommandTable& table) {
  table.add("get_audit_log", &get_audit_log, {"limit", "offset", "entityType"});
}

}  // namespace fw
