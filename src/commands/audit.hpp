/*
 * Carries a page of audit entries together with the count it was cut from, so a caller can work
 * out how many pages there are.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "util/record.hpp"

namespace fw {

struct AuditLogEntry {
  std::int64_t id = 0;
  std::string timestamp;
  std::string action;
  std::string entity_type;
  // Empty for an entry that has no entity id.
  std::optional<std::int64_t> entity_id;
  std::string entity_label;
  std::string details;
};
FW_RECORD(AuditLogEntry, id, timestamp, action, entity_type, entity_id, entity_label, details)

struct AuditLogPage {
  std::vector<AuditLogEntry> entries;
  // Counts all the entries that match the owner and the type, not just those in this page.
  std::int64_t total = 0;
};
FW_RECORD(AuditLogPage, entries, total)

Result<AuditLogPage> get_audit_log(AppState& state, std::optional<std::int64_t> limit,
                                   std::optional<std::int64_t> offset, std::optional<std::string> entity_type);

}  // namespace fw
