#include "commands/audit.hpp"

#include <algorithm>

#include "services/owner_scope_service.hpp"

namespace fw {

Result<AuditLogPage> get_audit_log(AppState& state, std::optional<std::int64_t> limit,
                                   std::optional<std::int64_t> offset, std::optional<std::string> entity_type) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  if (auto has_owner = db->has_column("audit_log", "owner_id"); has_owner && !*has_owner) {
    (void)db->exec("ALTER TABLE audit_log ADD COLUMN owner_id INTEGER REFERENCES owner(id)");
  }
  (void)db->exec("CREATE INDEX IF NOT EXISTS idx_audit_log_owner ON audit_log(owner_id)");

  const std::int64_t page_size = limit ? std::clamp<std::int64_t>(*limit, 1, 500) : 50;
  const std::int64_t start = offset && *offset > 0 ? *offset : 0;
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  std::optional<std::string> type_filter;
  if (entity_type && !entity_type->empty()) type_filter = *entity_type;

  AuditLogPage page;
  FW_TRY_ASSIGN(total, db->query_one<std::int64_t>(
                           "SELECT COUNT(*) FROM audit_log WHERE owner_id = ?1 AND (?2 IS NULL OR entity_type = ?2)",
                           owner, type_filter));
  page.total = total;
  FW_TRY_ASSIGN(entries, db->query_all<AuditLogEntry>(R"sql(
    SELECT id, timestamp, action, entity_type, entity_id, entity_label, details
      FROM audit_log
     WHERE owner_id = ?1 AND (?2 IS NULL OR entity_type = ?2)
     ORDER BY timestamp DESC, id DESC
     LIMIT ?3 OFFSET ?4)sql",
                                                      owner, type_filter, page_size, start));
  page.entries = std::move(entries);
  return page;
}

}  // namespace fw
