/*
 * Gathers the documents attached to works and to contractors and marks how each stands against its
 * expiration date. Both entry points take one path: lock the connection, read the day once, query
 * rows whose expiry columns are mere placeholders, then let set_expiry_flags fill them in. The
 * alerts drop what is neither expired nor close to it, while the combined list keeps all its rows
 * and sorts them by upload time.
 */
#include "commands/documents.hpp"

#include <algorithm>

#include "services/document_expiry.hpp"
#include "services/owner_scope_service.hpp"
#include "util/dates.hpp"

namespace fw {

Result<DocumentAlerts> get_document_alerts(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  // The two halves of the union below are matched by position and take their column names from the
  // first, so a column added to one needs its counterpart at the same place in the other. The left
  // joins keep a document whose work or contractor row is missing, with an empty name.
  const auto today = local_calendar_today();
  // Works first ('work' sorts after 'contractor'), then contractors, each by id.
  FW_TRY_ASSIGN(dated, db->query_all<DocumentAlertItem>(R"sql(
    SELECT 'work' AS scope, wd.id AS document_id, wd.work_id AS owner_id, COALESCE(t.titre, '') AS owner_name,
           wd.document_type, wd.original_filename, wd.expiration_date, 0 AS is_expired, 0 AS expires_soon,
           NULL AS days_until_expiration
      FROM work_documents wd LEFT JOIN travaux t ON t.id = wd.work_id
     WHERE wd.expiration_date IS NOT NULL
    UNION ALL
    SELECT 'contractor', cd.id, cd.contractor_id, COALESCE(a.nom, ''), cd.document_type, cd.original_filename,
           cd.expiration_date, 0, 0, NULL
      FROM contractor_documents cd LEFT JOIN artisan a ON a.id = cd.contractor_id
     WHERE cd.expiration_date IS NOT NULL
     ORDER BY scope DESC, document_id)sql"));
  DocumentAlerts alerts;
  for (auto& item : dated) {
    set_expiry_flags(item, today);
    // Of three dated documents, one expired, one soon to expire and one far off, the counts end at
    // 1 and 1 and the third is dropped here.
    if (!item.is_expired && !item.expires_soon) continue;
    alerts.expired_count += item.is_expired ? 1 : 0;
    alerts.expiring_soon_count += item.expires_soon ? 1 : 0;
    alerts.items.push_back(std::move(item));
  }
  return alerts;
}

// An absent document_type turns the filter off through the IS NULL test; an empty string is still
// a filter and matches only an empty type.
Result<std::vector<GedDocument>> list_all_documents_ged(AppState& state, std::optional<std::string> scope,
                                                        std::optional<std::string> document_type) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  const auto today = local_calendar_today();
  const bool works = !scope || *scope == "travaux";
  const bool contractors = !scope || *scope == "artisan";

  std::vector<GedDocument> documents;
  if (works) {
    // A work reaches its owner through its building; a work without one is nobody's here.
    FW_TRY_ASSIGN(rows, db->query_all<GedDocument>(R"sql(
      SELECT wd.id, 'travaux' AS scope, wd.work_id AS owner_id, t.titre AS owner_label, wd.document_type,
             wd.original_filename, wd.file_path, wd.uploaded_at, wd.expiration_date,
             COALESCE(wd.comment, '') AS comment, 0 AS is_expired, 0 AS expires_soon, NULL AS days_until_expiration
        FROM work_documents wd
        JOIN travaux t ON t.id = wd.work_id
        JOIN immeuble i ON i.id = t.immeuble_id
       WHERE i.owner_id = ?1 AND (?2 IS NULL OR wd.document_type = ?2)
       ORDER BY wd.uploaded_at DESC, wd.id DESC)sql",
                                                   owner, document_type));
    documents = std::move(rows);
  }
  if (contractors) {
    // The table keeps no upload time: the listing time stands for it.
    FW_TRY_ASSIGN(rows, db->query_all<GedDocument>(R"sql(
      SELECT cd.id, 'artisan' AS scope, cd.contractor_id AS owner_id, a.nom AS owner_label, cd.document_type,
             cd.original_filename, cd.file_path, CURRENT_TIMESTAMP AS uploaded_at, cd.expiration_date,
             COALESCE(cd.comment, '') AS comment, 0 AS is_expired, 0 AS expires_soon, NULL AS days_until_expiration
        FROM contractor_documents cd
        JOIN artisan a ON a.id = cd.contractor_id
       WHERE a.owner_id = ?1 AND (?2 IS NULL OR cd.document_type = ?2)
       ORDER BY cd.id DESC)sql",
                                                   owner, document_type));
    std::move(rows.begin(), rows.end(), std::back_inserter(documents));
  }
  for (auto& document : documents) set_expiry_flags(document, today);
  // Times are compared as text, which is chronological only while they share one year-first
  // layout. Equal times keep the order built above, works before contractors and higher ids first,
  // hence the stable sort.
  std::stable_sort(documents.begin(), documents.end(),
                   [](const GedDocument& a, const GedDocument& b) { return a.uploaded_at > b.uploaded_at; });
  return documents;
}

}  // namespace fw
