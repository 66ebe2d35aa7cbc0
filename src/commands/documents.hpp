#pragma once
// Every work and contractor document at once: the expiry alerts of all owners,
// and the combined list of the active owner's documents.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "services/app_state.hpp"
#include "services/document_expiry.hpp"
#include "services/work_documents.hpp"
#include "util/record.hpp"

namespace fw {

struct DocumentAlertItem : ExpiryFlags {
  std::string scope;  // "work" or "contractor"
  std::int64_t document_id = 0;
  std::int64_t owner_id = 0;  // the work's or the contractor's id
  std::string owner_name;
  std::string document_type;
  std::string original_filename;
  std::optional<std::string> expiration_date;
};
FW_RECORD(DocumentAlertItem, scope, document_id, owner_id, owner_name, document_type, original_filename,
          expiration_date, is_expired, expires_soon, days_until_expiration)

struct DocumentAlerts {
  std::int64_t expired_count = 0;
  std::int64_t expiring_soon_count = 0;
  std::vector<DocumentAlertItem> items;
};
FW_RECORD(DocumentAlerts, expired_count, expiring_soon_count, items)

struct GedDocument : AttachedDocument {
  std::string scope;          // "travaux" or "artisan"
  std::int64_t owner_id = 0;  // the work's or the contractor's id
  std::string owner_label;
  std::string uploaded_at;
};
FW_RECORD(GedDocument, id, scope, owner_id, owner_label, document_type, original_filename, file_path, uploaded_at,
          expiration_date, comment, is_expired, expires_soon, days_until_expiration)

// Expired and soon-expiring documents of every owner: works' (by id), then contractors' (by id).
Result<DocumentAlerts> get_document_alerts(AppState& state);

// The active owner's work documents (through the work's building) and
// contractor documents (through the contractor), newest first. `scope`:
// none for both, "travaux" or "artisan"; any other text lists nothing.
// `document_type`, when given, must match exactly.
Result<std::vector<GedDocument>> list_all_documents_ged(AppState& state, std::optional<std::string> scope,
                                                        std::optional<std::string> document_type);

}  // namespace fw
