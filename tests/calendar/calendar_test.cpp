// The calendar of due dates: stored deadlines of every owner, the active
// owner's open arrears, expiring works and contract documents, in due date
// order, with the local calendar day pinned to differ from the UTC one.

#include "commands/calendar.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

// A zone whose calendar day is not the UTC one right now: twelve hours behind
// in the morning (UTC), fourteen ahead in the afternoon.
const char* zone_off_the_utc_day() {
  // The UTC hour alone picks the zone. At 11:59 UTC, twelve hours back is still yesterday; at
  // 12:00, fourteen hours ahead is already 02:00 tomorrow. POSIX TZ strings count hours west of
  // Greenwich as positive, so "<-12>12" is UTC-12 and "<+14>-14" is UTC+14.
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return utc.tm_hour < 12 ? "<-12>12" : "<+14>-14";
}

// Each test starts under the shifted zone with the active owner, a second owner and one building
// of the active owner. Stored deadlines are created through the command; tenants, works and
// documents are written as rows, so a test can give them missing or malformed dates.
class CalendarTest : public AppFixture {
 protected:
  void SetUp() override {
    // The value is copied into a string before setenv runs, because the pointer from getenv may no
    // longer hold the old value afterwards.
    if (const char* tz = std::getenv("TZ")) saved_tz = tz;
    setenv("TZ", zone_off_the_utc_day(), 1);
    // The zone is in force before the base fixture sets anything up, so no step of the setup sees
    // the machine's own day.
    tzset();
    AppFixture::SetUp();
    owner = ok("get_active_owner_id").get<std::int64_t>();
    other = add_owner("SCI Voisine");
    building = add_building("Les Tilleuls", owner);
  }
  void TearDown() override {
    // An unset TZ and an empty one mean different things to the C library, hence the optional: a
    // variable that was absent is removed again, not set to "".
    if (saved_tz)
      setenv("TZ", saved_tz->c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
  }

  // Days are added as blocks of 24 hours. The pinned zones have no daylight saving, so an offset
  // of n lands exactly n calendar days away; negative offsets give past days.
  static std::string day(int offset) {
    return format_local(std::chrono::system_clock::now() + std::chrono::days(offset), "%Y-%m-%d");
  }
  std::int64_t deadline(const std::string& title, const std::string& due) {
    return ok("upsert_calendar_event", {{"eventType", "administratif"}, {"title", title}, {"dueDate", due}})
        .get<std::int64_t>();
  }
  std::int64_t tenant(const std::string& nom, std::int64_t tenant_owner) {
    return insert("INSERT INTO locataire (nom, owner_id) VALUES (?1, ?2)", nom, tenant_owner);
  }
  // Without a building the column is NULL, which leaves the work with no link to an owner.
  std::int64_t work(std::optional<std::int64_t> immeuble, const std::string& titre) {
    return insert("INSERT INTO travaux (immeuble_id, titre) VALUES (?1, ?2)", immeuble, titre);
  }
  std::int64_t work_document(std::int64_t work_id, const std::string& type, std::optional<std::string> expires) {
    return insert(
        "INSERT INTO work_documents (work_id, document_type, file_path, expiration_date) VALUES (?1, ?2, '/x.pdf', ?3)",
        work_id, type, expires);
  }
  // The CASE has no ELSE, so deleted_at stays NULL unless the document is asked for as deleted.
  std::int64_t contract(const std::string& entity_type, std::int64_t entity_id, const std::string& title,
                        const std::string& expires, bool deleted = false) {
    return insert(
        "INSERT INTO contract_document (entity_type, entity_id, doc_type, title, file_path, expiration_date, "
        "deleted_at) VALUES (?1, ?2, 'bail', ?3, '/c.pdf', ?4, CASE WHEN ?5 THEN CURRENT_TIMESTAMP END)",
        entity_type, entity_id, title, expires, deleted);
  }
  // Keeps the order of the list, so comparing the result with an expected vector checks the
  // sorting as well as the content.
  std::vector<std::int64_t> ids(const Json& list) {
    std::vector<std::int64_t> out;
    for (const auto& event : list) out.push_back(event["id"].get<std::int64_t>());
    return out;
  }

  std::optional<std::string> saved_tz;
  std::int64_t owner = 0;
  std::int64_t other = 0;
  std::int64_t building = 0;
};

// Guards the premise of the other tests: were the two days equal, code that used the UTC day by
// mistake would pass unnoticed.
TEST_F(CalendarTest, LocalDayDiffersFromTheUtcDay) {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  // Ten characters of date and the terminating zero.
  char utc_day[11];
  std::strftime(utc_day, sizeof utc_day, "%Y-%m-%d", &utc);
  ASSERT_NE(day(0), utc_day);
  // SQLite takes 'localtime' from the C library, so dates computed in SQL must agree with those
  // from day().
  EXPECT_EQ(scalar<std::string>("SELECT date('now', 'localtime')"), day(0));
}

TEST_F(CalendarTest, GathersEveryKindInDueDateOrder) {
  EXPECT_EQ(ok("list_calendar_events"), Json::array());

  const auto late = deadline("Assurance PNO", day(-1));
  const auto far = deadline("Taxe foncière", day(100));
  // One day past the 120 asked for further down, while the deadline at 100 days falls inside it.
  // Neither belongs to the default horizon.
  const auto beyond = deadline("Trop loin", day(121));
  const auto same_day = deadline("Déclaration revenus", day(0));
  // An empty text sorts before any date, so this deadline is expected at the head of the list.
  const auto empty_day = deadline("Sans date", "");
  add_owner("Autre");  // stored deadlines belong to nobody in particular
  // Stored for the second owner and still expected in the active owner's list: these deadlines are
  // not filtered by owner.
  const auto other_owners = insert(
      "INSERT INTO calendar_event (event_type, title, due_date, source, owner_id) VALUES ('x', 'y', ?1, 'demo_seed', "
      "?2)",
      day(3), other);

  const auto durand = tenant("Durand", owner);
  insert(
      "INSERT INTO arrears_case (id, locataire_id, mois, amount_due, status) VALUES (12, ?1, '2025-03', 450, 'open')",
      durand);
  // Neither this closed case nor the neighbour's open one below may show up: a case must be open
  // and its tenant must belong to the active owner.
  insert("INSERT INTO arrears_case (locataire_id, mois, amount_due, status) VALUES (?1, '2025-04', 80, 'closed')",
         durand);
  insert("INSERT INTO arrears_case (locataire_id, mois, amount_due, status) VALUES (?1, '2025-04', 80, 'open')",
         tenant("Voisin", other));

  const auto roof = work(building, "Toiture");
  // Expired a month ago and still expected, since the horizon limits the future only. The next
  // three documents drop out: too far away, without a date, and with a text that is no date.
  const auto expired = work_document(roof, "assurance", day(-30));
  work_document(roof, "garantie", day(200));
  work_document(roof, "pv", std::nullopt);
  work_document(roof, "pv", "pas une date");
  const auto due_today = work_document(roof, "decennale", day(0));
  // Both works are due today, so only the building can exclude them: the first has none, the
  // second has one of another owner.
  work_document(work(std::nullopt, "Sans immeuble"), "assurance", day(0));
  work_document(work(add_building("Chez l'autre", other), "Autre"), "assurance", day(0));

  const auto lot = add_lot(building, "A1", owner);
  const auto bail = insert("INSERT INTO bail (locataire_id, owner_id) VALUES (?1, ?2)", durand, owner);
  const auto foreign_bail =
      insert("INSERT INTO bail (locataire_id, owner_id) VALUES (?1, ?2)", tenant("Voisin 2", other), other);
  // One document for each kind of entity that leads to the active owner, on successive days so
  // that their order is unambiguous. The three after them are left out: a foreign lease, a deleted
  // document and an entity type the calendar does not follow.
  const auto by_building = contract("immeuble", building, "Règlement", day(5));
  const auto by_lot = contract("lot", lot, "Diagnostic", day(6));
  const auto by_tenant = contract("locataire", durand, "Caution", day(7));
  const auto by_lease = contract("bail", bail, "Bail signé", day(8));
  contract("bail", foreign_bail, "Bail voisin", day(8));
  contract("immeuble", building, "Supprimé", day(5), /*deleted=*/true);
  contract("artisan", 1, "Autre type", day(5));

  const auto list = ok("list_calendar_events");
  // Ids from different tables are kept apart by an offset: stored deadlines keep theirs, arrears
  // add 1,000,000 (case 12 becomes 1,000,012), work documents 3,000,000 and contract documents
  // 4,000,000. Of the three entries due today, the stored deadline comes first, then the arrears,
  // then the work document.
  const std::vector<std::int64_t> want{empty_day,
                                       expired + 3'000'000,
                                       late,
                                       same_day,
                                       1'000'012,
                                       due_today + 3'000'000,
                                       other_owners,
                                       by_building + 4'000'000,
                                       by_lot + 4'000'000,
                                       by_tenant + 4'000'000,
                                       by_lease + 4'000'000};
  EXPECT_EQ(ids(list), want);

  const auto& arrears = list[4];
  // The whole object is compared, so an added or missing field fails too. An arrears case is due
  // today, whatever month it concerns.
  EXPECT_EQ(arrears, Json({{"id", 1'000'012},
                           {"event_type", "impaye"},
                           {"title", "Relance impaye Durand - 2025-03 (450.00 EUR)"},
                           {"due_date", day(0)},
                           {"status", "pending"},
                           {"source", "arrears"}}));
  EXPECT_EQ(list[1]["title"], "Document travaux a verifier: Toiture (assurance)");
  EXPECT_EQ(list[1]["source"], "work_documents");
  EXPECT_EQ(list[10]["title"], "Document contractuel a verifier: Bail signé (bail)");
  EXPECT_EQ(list[10]["event_type"], "document_contrat");
  EXPECT_EQ(list[3]["source"], "manual");
  EXPECT_EQ(list[3]["status"], "pending");

  auto longer = ids(ok("list_calendar_events", {{"daysAhead", 120}}));
  EXPECT_NE(std::ranges::find(longer, far), longer.end());
  EXPECT_EQ(std::ranges::find(longer, beyond), longer.end());
  // An explicit null gives the same horizon as leaving the argument out.
  EXPECT_EQ(ids(ok("list_calendar_events", {{"daysAhead", nullptr}})), want);
}

TEST_F(CalendarTest, AHorizonBeyondACenturyIsRefusedInFrench) {
  deadline("Taxe foncière", day(10));
  // A century either way is still a horizon.
  EXPECT_EQ(ok("list_calendar_events", {{"daysAhead", 36'500}}).size(), 1u);
  // A negative horizon moves the upper bound into the past, so the deadline ten days ahead drops
  // out without an error.
  EXPECT_TRUE(ok("list_calendar_events", {{"daysAhead", -36'500}}).empty());
  const auto before = snapshot();
  // The first values past each limit, then numbers so large that adding them to a date without a
  // check could overflow.
  for (const std::int64_t days : {std::int64_t{36'501}, std::int64_t{-36'501}, std::int64_t{10'000'000'000'000},
                                  std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()}) {
    SCOPED_TRACE(days);
    EXPECT_EQ(err("list_calendar_events", {{"daysAhead", days}}),
              "Horizon du calendrier invalide : " + std::to_string(days) + " jours (au plus 36 500 jours).");
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CalendarTest, StoredDeadlinesKeepTheirTextsAsGiven) {
  const auto id = deadline("  Taxe  ", "2025-13-45");
  // The fields are joined to be compared at once. A NULL operand would turn the whole SQL
  // concatenation into NULL, hence the COALESCE on the owner. Neither the spaces nor the
  // impossible date are corrected.
  EXPECT_EQ(scalar<std::string>("SELECT title || '|' || due_date || '|' || source || '|' || status || '|' || "
                                "COALESCE(owner_id, 'null') FROM calendar_event WHERE id = " +
                                std::to_string(id)),
            "  Taxe  |2025-13-45|manual|pending|null");
}

}  // namespace
}  // namespace fw::test
