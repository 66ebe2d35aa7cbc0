/*
 * Keeps the register of files attached to a building, lot, tenant or lease, and answers for the
 * active owner alone. Every command first takes the connection, then resolves the owner. Adding a
 * document resolves the entity's owner through kEntityKinds, copies the source file into the
 * documents folder and only then inserts the row that carries the stored path. The two listings
 * apply the same ownership rule inside SQL through kEntityOwnerSql, so a change to one form of the
 * rule must be made in the other. Expiry dates are free text: SQL narrows them by text order, and
 * C++ then parses what is left.
 */
#include "commands/contract_documents.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <chrono>

#include "services/document_expiry.hpp"
#include "services/document_storage_service.hpp"
#include "services/document_store.hpp"
#include "services/owner_scope_service.hpp"
#include "services/texts/shared.hpp"
#include "util/dates.hpp"
#include "util/safe_files.hpp"

namespace fw {

namespace {

// One accepted entity_type. The views point at literals and constants, so an entry owns nothing.
struct EntityKind {
  std::string_view type;
  std::string_view owner_sql;  // the owner of the entity ?1
  // Given when the entity has no row, and also when its owner is NULL.
  std::string_view not_found;
  // Given when the entity exists but belongs to an owner other than the active one.
  std::string_view forbidden;
};

// A lease belongs to its tenant's owner; its own owner_id is not consulted.
constexpr std::array<EntityKind, 4> kEntityKinds = {{
    {"immeuble", "SELECT owner_id FROM immeuble WHERE id = ?1", kImmeubleIntrouvableText, kImmeubleInterditText},
    {"lot", "SELECT owner_id FROM lot WHERE id = ?1", kDocumentLotNotFoundText, kDocumentLotForbiddenText},
    {"locataire", "SELECT owner_id FROM locataire WHERE id = ?1", kDocumentLocataireNotFoundText,
     kDocumentLocataireForbiddenText},
    {"bail", "SELECT l.owner_id FROM bail b JOIN locataire l ON l.id = b.locataire_id WHERE b.id = ?1",
     kDocumentBailNotFoundText, kBailInterditText},
}};

// The owner of a row's entity by the same rule, for a query over contract_document cd.
constexpr std::string_view kEntityOwnerSql = R"sql(
  CASE cd.entity_type
    WHEN 'immeuble' THEN (SELECT owner_id FROM immeuble WHERE id = cd.entity_id)
    WHEN 'lot' THEN (SELECT owner_id FROM lot WHERE id = cd.entity_id)
    WHEN 'locataire' THEN (SELECT owner_id FROM locataire WHERE id = cd.entity_id)
    WHEN 'bail' THEN (SELECT l.owner_id FROM bail b JOIN locataire l ON l.id = b.locataire_id
                       WHERE b.id = cd.entity_id)
  END)sql";

// Far enough for any horizon a person means, near enough to stay a date.
constexpr std::int64_t kLongestHorizonDays = std::int64_t{365} * 1000;

// The padding matters: with four, two and two digits, text order is date order, which the SQL
// comparison on expiration_date relies on. Month 3, day 5 ends in "-03-05".
std::string iso_day_text(std::chrono::year_month_day day) {
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                     static_cast<unsigned>(day.day()));
}

// The date part of an expiry text: the day before a time, when there is one.
std::optional<std::chrono::year_month_day> expiry_day(std::string_view text) {
  // Only a space or a 'T' right after the tenth character is cut. Other trailing text stays and is
  // left for read_expiry_day to judge.
  if (text.size() > 10 && (text[10] == ' ' || text[10] == 'T')) text = text.substr(0, 10);
  return read_expiry_day(text);
}

}  // namespace

// Returns the id of the new row. The type, the entity and its owner are checked before the source
// file is opened, so a refused call copies nothing.
Result<std::int64_t> add_contract_document(AppState& state, std::string entity_type, std::int64_t entity_id,
                                           std::string doc_type, std::string title, std::string source_file_path,
                                           std::optional<std::string> expiration_date,
                                           std::optional<std::string> comment) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // The match is exact, case included: "Bail" is refused where "bail" is accepted.
  const auto kind = std::find_if(kEntityKinds.begin(), kEntityKinds.end(),
                                 [&](const EntityKind& k) { return k.type == entity_type; });
  if (kind == kEntityKinds.end()) return fail(std::string(kInvalidEntityTypeText));
  // No row or an owner left NULL: the entity cannot be reached.
  FW_TRY_ASSIGN(entity_owner, db->query_optional<std::optional<std::int64_t>>(kind->owner_sql, entity_id));
  if (!entity_owner || !*entity_owner) return fail(std::string(kind->not_found));
  if (**entity_owner != owner) return fail(std::string(kind->forbidden));

  // The source is checked before any folder is made, the documents folder included.
  FW_TRY_ASSIGN(source, DocumentSource::open(source_file_path));
  FW_TRY_ASSIGN(documents, resolve_documents_base_dir(*db, state.default_documents_dir));
  // The copy comes before the INSERT because the row stores the path that store_document chose.
  FW_TRY_ASSIGN(stored, store_document(source, documents, contract_record_folder(entity_type, entity_id),
                                       contract_document_name(source.file_name()), document_timestamp()));
  auto inserted =
      db->exec(R"sql(
    INSERT INTO contract_document (entity_type, entity_id, doc_type, title, file_path, expiration_date, comment)
    VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7))sql",
               entity_type, entity_id, doc_type, title, path_text(stored.path), expiration_date, comment.value_or(""));
  // Without a row nothing would refer to the copy, so it is discarded before the database error is
  // passed on.
  if (!inserted) {
    discard_stored_document(stored);
    return fail(std::move(inserted).error());
  }
  return db->last_insert_rowid();
}

// An absent filter is bound as NULL and switches its condition off. A row whose entity is gone, or
// has no owner, yields a NULL owner; NULL = ?3 is not true, so the row is left out.
Result<std::vector<ContractDocument>> list_contract_documents(AppState& state, std::optional<std::string> entity_type,
                                                              std::optional<std::int64_t> entity_id) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  return db->query_all<ContractDocument>(fmt::format(R"sql(
    SELECT cd.id, cd.entity_type, cd.entity_id, cd.doc_type, cd.title, cd.file_path, cd.expiration_date, cd.comment
      FROM contract_document cd
     WHERE cd.deleted_at IS NULL
       AND (?1 IS NULL OR cd.entity_type = ?1)
       AND (?2 IS NULL OR cd.entity_id = ?2)
       AND {} = ?3
     ORDER BY cd.id DESC)sql",
                                                     kEntityOwnerSql),
                                         entity_type, entity_id, owner);
}

Result<std::vector<ExpiringContractDocument>> list_expiring_contract_documents(AppState& state,
                                                                               std::optional<std::int64_t> days) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Absent gives 30, -5 gives 0 and 400000 gives 365000. The upper bound also keeps the day
  // arithmetic below within range.
  const std::int64_t horizon = std::clamp<std::int64_t>(days.value_or(30), 0, kLongestHorizonDays);
  const auto today = std::chrono::sys_days(local_calendar_today());
  // Texts before the day after the horizon: a date with a time of the last day still counts.
  const std::string after_horizon = iso_day_text(std::chrono::year_month_day(today + std::chrono::days(horizon + 1)));
  // The constant 0 only fills the record's days_remaining column; the loop below sets the real
  // value.
  FW_TRY_ASSIGN(rows, db->query_all<ExpiringContractDocument>(fmt::format(R"sql(
    SELECT cd.id, cd.title, cd.expiration_date, 0 AS days_remaining
      FROM contract_document cd
     WHERE cd.deleted_at IS NULL AND cd.expiration_date IS NOT NULL AND cd.expiration_date < ?1
       AND {} = ?2
     ORDER BY cd.expiration_date, cd.id)sql",
                                                                          kEntityOwnerSql),
                                                              after_horizon, owner));
  std::vector<ExpiringContractDocument> expiring;
  for (auto& row : rows) {
    // A text that names no real day is no date.
    const auto day = expiry_day(row.expiration_date);
    if (!day) continue;
    // Negative once the date is past: a document that expired yesterday gives -1, one expiring
    // today 0.
    row.days_remaining = (std::chrono::sys_days(*day) - today).count();
    expiring.push_back(std::move(row));
  }
  return expiring;
}

}  // namespace fw
