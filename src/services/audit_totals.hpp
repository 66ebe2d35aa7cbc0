#pragma once
// The audit log's page totals, kept from one call to the next. The log only
// grows by appending, so a total known at some highest id stays exact once the
// entries above that id are added to it, as long as no entry at or below it
// was deleted, changed or inserted since: the connection's row-change hook
// sees every such write of this connection (triggers and foreign-key actions
// included), and `PRAGMA data_version` any commit of another connection.
// (The hook misses blob writes and a dropped table; the log has neither.)

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "util/result.hpp"

namespace fw {

class Database;

struct AuditTotals {
  struct Known {
    std::int64_t owner = 0;
    std::optional<std::string> entity_type;
    std::int64_t total = 0;
    std::int64_t highest_id = 0;  // the log's highest id when `total` was exact
    std::uint64_t rewrites = 0;
    std::int64_t data_version = 0;
  };

  // Writes of this connection to the log other than appending above every
  // kept total's highest id, counted by the hook.
  std::uint64_t rewrites = 0;
  // The highest `highest_id` of the kept totals.
  std::int64_t highest_id = 0;
  std::vector<Known> known;  // the latest first, a few at most
};

// The number of the owner's entries (of one type when given), exact. Holds the
// connection's row-change hook. Called under the connection's lock.
Result<std::int64_t> audit_entry_total(Database& db, AuditTotals& totals, std::int64_t owner,
                                       const std::optional<std::string>& entity_type);

}  // namespace fw
