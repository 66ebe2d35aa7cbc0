#pragma once
// The audit writer: appends one journal entry for the active owner and never
// makes its caller fail.

#include <cstdint>
#include <optional>
#include <string_view>

#include "util/sqlite.hpp"

namespace fw {

void log_audit(Database& db, std::string_view action, std::string_view entity_type,
               std::optional<std::int64_t> entity_id, std::string_view entity_label, std::string_view details);

}  // namespace fw
