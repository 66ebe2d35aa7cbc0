#pragma once
// The audit writer: appends one journal entry for the active owner and never
// makes its caller fail; and the number of an owner's entries.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

void log_audit(Database& db, std::string_view action, std::string_view entity_type,
               std::optional<std::int64_t> entity_id, std::string_view entity_label, std::string_view details);

// The number of the owner's entries (of one type when given), read from the
// counts the log's triggers keep.
Result<std::int64_t> audit_entry_total(Database& db, std::int64_t owner, const std::optional<std::string>& entity_type);

}  // namespace fw
