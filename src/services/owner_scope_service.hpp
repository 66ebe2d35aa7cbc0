#pragma once
// The active owner: the one owner every scoped command works for.

#include <cstdint>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// The active owner's id; repairs a missing or stale setting and creates the
// first owner when there is none. Runs inside the caller's hold of the connection.
Result<std::int64_t> resolve_active_owner(Database& db);

// The one writer of the active_owner_id setting.
Status store_active_owner(Database& db, std::int64_t owner_id);

}  // namespace fw
