#include "services/audit_totals.hpp"

#include <sqlite3.h>
#include <strings.h>

#include <algorithm>

#include "util/sqlite.hpp"

namespace fw {

namespace {

constexpr std::size_t kKnownTotals = 8;

// An entry added above every kept total's highest id leaves them exact; any
// other write to the log makes them all stale.
void on_row_change(void* arg, int operation, const char* /*database*/, const char* table, sqlite3_int64 rowid) {
  if (strcasecmp(table, "audit_log") != 0) return;
  auto& totals = *static_cast<AuditTotals*>(arg);
  if (operation != SQLITE_INSERT || rowid <= totals.highest_id) ++totals.rewrites;
}

struct CountAndHighest {
  std::int64_t count = 0;
  std::optional<std::int64_t> highest;
};
FW_RECORD(CountAndHighest, count, highest)

// Each in one statement, so that the count and the highest id come from one
// snapshot. The unary plus keeps the owner and type indexes out of the count
// of new entries: it walks the ids above the last known one only.
constexpr std::string_view kFullCount =
    "SELECT (SELECT COUNT(*) FROM audit_log WHERE owner_id = ?1 AND ?2 IS NULL), (SELECT MAX(id) FROM audit_log)";
constexpr std::string_view kFullCountOfType =
    "SELECT (SELECT COUNT(*) FROM audit_log WHERE owner_id = ?1 AND entity_type = ?2), (SELECT MAX(id) FROM audit_log)";
constexpr std::string_view kNewCount =
    "SELECT (SELECT COUNT(*) FROM audit_log WHERE id > ?3 AND +owner_id = ?1 AND ?2 IS NULL), "
    "(SELECT MAX(id) FROM audit_log)";
constexpr std::string_view kNewCountOfType =
    "SELECT (SELECT COUNT(*) FROM audit_log WHERE id > ?3 AND +owner_id = ?1 AND +entity_type = ?2), "
    "(SELECT MAX(id) FROM audit_log)";

}  // namespace

Result<std::int64_t> audit_entry_total(Database& db, AuditTotals& totals, std::int64_t owner,
                                       const std::optional<std::string>& entity_type) {
  // A connection that did not carry this hook until now (a new one, or one
  // whose hook was replaced) may have written anything.
  if (sqlite3_update_hook(db.handle(), &on_row_change, &totals) != &totals) {
    totals.known.clear();
    totals.highest_id = 0;
    ++totals.rewrites;
  }
  const bool typed = entity_type.has_value();
  // Inside an open transaction the count may still be rolled back: it is not kept.
  if (!sqlite3_get_autocommit(db.handle())) {
    return db.query_one<std::int64_t>(typed ? "SELECT COUNT(*) FROM audit_log WHERE owner_id = ?1 AND entity_type = ?2"
                                            : "SELECT COUNT(*) FROM audit_log WHERE owner_id = ?1 AND ?2 IS NULL",
                                      owner, entity_type);
  }
  FW_TRY_ASSIGN(data_version, db.query_one<std::int64_t>("PRAGMA data_version"));
  auto known = std::ranges::find_if(
      totals.known, [&](const AuditTotals::Known& k) { return k.owner == owner && k.entity_type == entity_type; });
  const bool still_exact =
      known != totals.known.end() && known->rewrites == totals.rewrites && known->data_version == data_version;
  AuditTotals::Known fresh{owner, entity_type, 0, 0, totals.rewrites, data_version};
  if (still_exact) {
    FW_TRY_ASSIGN(added, db.query_one<CountAndHighest>(typed ? kNewCountOfType : kNewCount, owner, entity_type,
                                                       known->highest_id));
    fresh.total = known->total + added.count;
    fresh.highest_id = added.highest.value_or(0);
  } else {
    FW_TRY_ASSIGN(all, db.query_one<CountAndHighest>(typed ? kFullCountOfType : kFullCount, owner, entity_type));
    fresh.total = all.count;
    fresh.highest_id = all.highest.value_or(0);
  }
  if (known != totals.known.end()) totals.known.erase(known);
  std::erase_if(totals.known, [&](const AuditTotals::Known& k) {
    return k.rewrites != totals.rewrites || k.data_version != data_version;
  });
  totals.known.insert(totals.known.begin(), std::move(fresh));
  if (totals.known.size() > kKnownTotals) totals.known.pop_back();
  // From now on, an entry inserted at or below a kept total's highest id is
  // no append.
  totals.highest_id = 0;
  for (const auto& k : totals.known) totals.highest_id = std::max(totals.highest_id, k.highest_id);
  return totals.known.front().total;
}

}  // namespace fw
