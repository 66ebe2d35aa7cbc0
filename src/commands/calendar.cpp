/*
 * Collects calendar entries from stored events, open arrears, and works and contract documents
 * near their expiry. The database gives today and the horizon once, and the queries with a time
 * limit share that horizon. Arrears and document entries are built anew on each call and never
 * stored; only manual events are written here. The four groups go into one list, which is sorted
 * by due date at the end.
 */
#include "commands/calendar.hpp"

#include <fmt/format.h>

#include <algorithm>

#include "services/owner_scope_service.hpp"
#include "services/texts/calendar.hpp"
#include "util/money.hpp"

namespace fw {

namespace {

// Derived entries take ids of their own range, so that they never meet a stored row's.
constexpr std::int64_t kArrearsIdBase = 1'000'000;
// Works document 12 becomes 3000012 and contract document 12 becomes 4000012. The two ranges stay
// apart as long as works document ids are below 1000000.
constexpr std::int64_t kWorksDocumentIdBase = 3'000'000;
constexpr std::int64_t kContractDocumentIdBase = 4'000'000;
// Used when the caller gives no number: on 1 March it puts the horizon at 30 May.
constexpr std::int64_t kDefaultDaysAhead = 90;

// Both days are year-month-day text, so comparing them as text also compares them in time.
struct CalendarDays {
  std::string today;
  std::string horizon;
};
FW_RECORD(CalendarDays, today, horizon)

struct OpenArrears {
  std::int64_t id = 0;
  std::string nom;
  std::string mois;
  double amount_due = 0;
};
FW_RECORD(OpenArrears, id, nom, mois, amount_due)

// A document's row: its id, what it is about, its kind and its expiry date.
struct ExpiringDocument {
  std::int64_t id = 0;
  std::string subject;
  std::string kind;
  std::string expiration_date;
};
FW_RECORD(ExpiringDocument, id, subject, kind, expiration_date)

std::string amount_text(double euros) {
  // An amount that Money refuses is still shown, with two decimals: 450.5 reads "450.50".
  const auto money = Money::from_euros(euros);
  return money ? money->to_string() : fmt::format("{:.2f}", euros);
}

}  // namespace

// There is no lower bound, so overdue entries are included. With 0 the horizon is today; a
// negative number moves it into the past.
Result<std::vector<CalendarEvent>> list_calendar_events(AppState& state, std::optional<std::int64_t> days_ahead) {
  // Beyond a century the database's dates have no day to give.
  if (days_ahead && (*days_ahead > kLongestDaysAhead || *days_ahead < -kLongestDaysAhead)) {
    return fail(invalid_horizon_text(*days_ahead));
  }
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(owner, resolve_active_owner(*db));
  // Today and the horizon are local calendar days.
  FW_TRY_ASSIGN(days,
                db->query_one<CalendarDays>(
                    "SELECT date('now', 'localtime') AS today, date('now', 'localtime', ?1 || ' days') AS horizon",
                    days_ahead.value_or(kDefaultDaysAhead)));

  // Stored events are read without an owner or status filter. Their due date is compared as text,
  // so it has to be in year-month-day form.
  FW_TRY_ASSIGN(events, db->query_all<CalendarEvent>(R"sql(
    SELECT id, event_type, title, due_date, status, source
      FROM calendar_event
     WHERE due_date <= ?1
     ORDER BY due_date)sql",
                                                     days.horizon));

  FW_TRY_ASSIGN(arrears, db->query_all<OpenArrears>(R"sql(
    SELECT a.id, l.nom, a.mois, a.amount_due
      FROM arrears_case a JOIN locataire l ON l.id = a.locataire_id
     WHERE a.status = 'open' AND l.owner_id = ?1)sql",
                                                    owner));
  // Arrears have no due date of their own and take today's. The horizon does not apply to them, so
  // they appear even when it lies in the past.
  for (const auto& open : arrears)
    events.push_back({open.id + kArrearsIdBase, "impaye",
                      arrears_event_title(open.nom, open.mois, amount_text(open.amount_due)), days.today, "pending",
                      "arrears"});

  // Ownership comes through the works and their building. date() gives NULL for text it cannot
  // read, and such a document is left out.
  FW_TRY_ASSIGN(works, db->query_all<ExpiringDocument>(R"sql(
    SELECT d.id, t.titre AS subject, d.document_type AS kind, d.expiration_date
      FROM work_documents d
      JOIN travaux t ON t.id = d.work_id
      JOIN immeuble i ON i.id = t.immeuble_id
     WHERE i.owner_id = ?1 AND d.expiration_date IS NOT NULL AND date(d.expiration_date) <= ?2
     ORDER BY d.expiration_date)sql",
                                                       owner, days.horizon));
  for (const auto& doc : works)
    events.push_back({doc.id + kWorksDocumentIdBase, "document_travaux",
                      work_document_event_title(doc.subject, doc.kind), doc.expiration_date, "pending",
                      "work_documents"});

  // The entity type chooses the table that proves ownership; a lease is checked through its
  // tenant. An entity type outside these four yields 0, which hides the document.
  FW_TRY_ASSIGN(contracts, db->query_all<ExpiringDocument>(R"sql(
    SELECT d.id, d.title AS subject, d.entity_type AS kind, d.expiration_date
      FROM contract_document d
     WHERE d.deleted_at IS NULL AND d.expiration_date IS NOT NULL AND date(d.expiration_date) <= ?2
       AND CASE d.entity_type
             WHEN 'immeuble' THEN EXISTS (SELECT 1 FROM immeuble WHERE id = d.entity_id AND owner_id = ?1)
             WHEN 'lot' THEN EXISTS (SELECT 1 FROM lot WHERE id = d.entity_id AND owner_id = ?1)
             WHEN 'locataire' THEN EXISTS (SELECT 1 FROM locataire WHERE id = d.entity_id AND owner_id = ?1)
             WHEN 'bail' THEN EXISTS (SELECT 1 FROM bail b JOIN locataire l ON l.id = b.locataire_id
                                       WHERE b.id = d.entity_id AND l.owner_id = ?1)
             ELSE 0
           END
     ORDER BY d.expiration_date)sql",
                                                           owner, days.horizon));
  for (const auto& doc : contracts)
    events.push_back({doc.id + kContractDocumentIdBase, "document_contrat",
                      contract_document_event_title(doc.subject, doc.kind), doc.expiration_date, "pending",
                      "contract_document"});

  // Equal days keep the collection order: stored, arrears, works, contracts.
  std::ranges::stable_sort(events, {}, &CalendarEvent::due_date);
  return events;
}

// Each call inserts a new row: the same values sent twice give two events with different ids. The
// status is left to the table.
Result<std::int64_t> upsert_calendar_event(AppState& state, std::string event_type, std::string title,
                                           std::string due_date) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY(db->exec("INSERT INTO calendar_event (event_type, title, due_date, source) VALUES (?1, ?2, ?3, 'manual')",
                  event_type, title, due_date));
  // Read while the connection is still locked, so the id is that of the row just inserted.
  return db->last_insert_rowid();
}

}  // namespace fw
