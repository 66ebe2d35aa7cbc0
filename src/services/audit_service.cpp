/*
 * Appends entries to the audit log and reads an owner's total. Writing is best effort: the results
 * of the inserts are dropped, so a caller never learns that an entry was lost.
 */
#include "services/audit_service.hpp"

#include "services/owner_scope_service.hpp"

namespace fw {

void log_audit(Database& db, std::string_view action, std::string_view entity_type,
               std::optional<std::int64_t> entity_id, std::string_view entity_label, std::string_view details) {
  const auto has_owner = db.has_column("audit_log", "owner_id");
  // A failed column check counts as a missing column, and the insert without an owner is tried.
  if (has_owner && *has_owner) {
    std::optional<std::int64_t> owner;
    // When no owner can be resolved, the entry is still written, with an empty owner.
    if (auto resolved = resolve_active_owner(db)) owner = *resolved;
    (void)db.exec(
        "INSERT INTO audit_log (owner_id, action, entity_type, entity_id, entity_label, details) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
        owner, action, entity_type, entity_id, entity_label, details);
  } else {
    (void)db.exec(
        "INSERT INTO audit_log (action, entity_type, entity_id, entity_label, details) VALUES (?1, ?2, ?3, ?4, ?5)",
        action, entity_type, entity_id, entity_label, details);
  }
}

Result<std::int64_t> audit_entry_total(Database& db, std::int64_t owner,
                                       const std::optional<std::string>& entity_type) {
  // Both statements use ?2, so the same arguments fit either. IFNULL gives 0 for an owner without
  // counts, where SUM alone would give NULL.
  return db.query_one<std::int64_t>(
      entity_type ? "SELECT IFNULL(SUM(n), 0) FROM audit_log_count WHERE owner_id = ?1 AND entity_type = ?2"
                  : "SELECT IFNULL(SUM(n), 0) FROM audit_log_count WHERE owner_id = ?1 AND ?2 IS NULL",
      owner, entity_type);
}

}  // namespace fw
