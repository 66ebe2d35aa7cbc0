/*
 * Reads one page of the active owner's audit entries, newest first, with the total needed for
 * paging. The owner column and its index are put in place before the first query that filters on
 * them. A page in the older half is read from the other end, so fewer rows are skipped.
 */
#include "commands/audit.hpp"

#include <algorithm>

#include "services/audit_service.hpp"
#include "services/owner_scope_service.hpp"

namespace fw {

Result<AuditLogPage> get_audit_log(AppState& state, std::optional<std::int64_t> limit,
                                   std::optional<std::int64_t> offset, std::optional<std::string> entity_type) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // The result of the change is dropped: without the column, the page query below fails and
  // reports it.
  if (auto has_owner = db->has_column("audit_log", "owner_id"); has_owner && !*has_owner) {
    (void)db->exec("ALTER TABLE audit_log ADD COLUMN owner_id INTEGER REFERENCES owner(id)");
  }
  (void)db->exec("CREATE INDEX IF NOT EXISTS idx_audit_log_owner ON audit_log(owner_id)");

  // No limit gives 50; 0 becomes 1 and 1000 becomes 500.
  const std::int64_t page_size = limit ? std::clamp<std::int64_t>(*limit, 1, 500) : 50;
  const std::int64_t start = offset && *offset > 0 ? *offset : 0;
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  std::optional<std::string> type_filter;
  // An empty type counts as no filter.
  if (entity_type && !entity_type->empty()) type_filter = *entity_type;

  // Without a type, a constant test: the owner's (owner_id, timestamp, id)
  // index then gives the order.
  const std::string where =
      std::string(" FROM audit_log WHERE owner_id = ?1") + (type_filter ? " AND entity_type = ?2" : " AND ?2 IS NULL");
  AuditLogPage page;
  FW_TRY_ASSIGN(total, audit_entry_total(*db, owner, type_filter));
  page.total = total;
  const std::string columns = "SELECT id, timestamp, action, entity_type, entity_id, entity_label, details";
  // With 100 entries, a start of 70 and pages of 20, end is 90: 20 rows are read after skipping
  // the 10 oldest. A start at or past the total takes the other query and gives an empty page.
  if (start > total / 2 && start < total) {
    // A page in the older half is read from the oldest end, then put newest first.
    const std::int64_t end = std::min(total, start + page_size);
    FW_TRY_ASSIGN(entries,
                  db->query_all<AuditLogEntry>(columns + where + " ORDER BY timestamp ASC, id ASC LIMIT ?3 OFFSET ?4",
                                               owner, type_filter, end - start, total - end));
    std::reverse(entries.begin(), entries.end());
    page.entries = std::move(entries);
    return page;
  }
  FW_TRY_ASSIGN(entries,
                db->query_all<AuditLogEntry>(columns + where + " ORDER BY timestamp DESC, id DESC LIMIT ?3 OFFSET ?4",
                                             owner, type_filter, page_size, start));
  page.entries = std::move(entries);
  return page;
}

}  // namespace fw
