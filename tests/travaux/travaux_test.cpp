// Works: the variance and overdue rules, the owner-scoped list, save, delete
// and statistics, their refusals and their audit entries.

#include "commands/travaux.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "services/work_detail_service.hpp"
#include "support/test_support.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

using namespace std::chrono;

// Checks the variance, overdue and delay rules with fixed dates, then runs the works commands on
// the fixture's database. Most fixture tests create a building, add works through save_travaux or
// a direct INSERT, and read them back through list_travaux, get_travaux_stats, get_work_details or
// SQL. The commands are given no date, so works that must be late or on time get ends counted from
// today, while the pure rules receive today as an argument. Refusal tests compare the database
// with a snapshot taken after their setup, so setup has to come first.
std::string day_text(year_month_day day) {
  return format_local(system_clock::time_point(sys_days(day)) + hours(12), "%Y-%m-%d");
}

// The offset is added to a count of days, so month and year ends roll over: from 1 March 2024, -1
// gives 2024-02-29. Zero is today and negative offsets are past. The text is made from noon UTC,
// which keeps the same calendar day for a local offset of less than twelve hours either way.
std::string days_from_today(int offset) {
  return day_text(year_month_day(sys_days(local_calendar_today()) + days(offset)));
}

// A form for a new work: it has no id, lot, contractor or dates, and a test adds the keys it
// needs. A missing building is sent as an explicit null, not as an absent key, so the command's
// own check answers for it.
Json work_form(std::optional<std::int64_t> immeuble_id, const std::string& titre = "Toiture") {
  return {{"immeuble_id", immeuble_id ? Json(*immeuble_id) : Json(nullptr)},
          {"titre", titre},
          {"description", ""},
          {"categorie", "Toiture"},
          {"cout_prevu", 0},
          {"cout_reel", 0},
          {"priority", "normal"},
          {"statut", "planifie"},
          {"notes", ""}};
}

// Two ways to put a work in place. save goes through the command and its checks; add_work writes
// the row directly and can therefore hold what the command refuses, such as a work without a
// building or with a lot of another building.
class TravauxTest : public AppFixture {
 protected:
  std::int64_t building(const std::string& nom) {
    return ok("create_immeuble", {{"form", building_form(nom)}}).get<std::int64_t>();
  }
  // Gives back the id the command answers with, for a new work as for an update of an existing
  // one.
  std::int64_t save(const Json& form) { return ok("save_travaux", {{"form", form}}).get<std::int64_t>(); }
  // Keeps the ids in the order of the reply, so comparing them with a vector checks the sorting as
  // well as the selection. By default the three filters are sent as null, which selects by none of
  // them.
  std::vector<std::int64_t> listed_ids(const Json& args = {
                                           {"immeubleId", nullptr}, {"lotId", nullptr}, {"statut", nullptr}}) {
    std::vector<std::int64_t> ids;
    for (const auto& work : ok("list_travaux", args)) ids.push_back(work["id"].get<std::int64_t>());
    return ids;
  }
  // A work written with plain SQL, as an import or an older version would.
  std::int64_t add_work(std::int64_t id, std::optional<std::int64_t> immeuble_id, const std::string& statut,
                        std::optional<std::string> date_debut, double prevu = 0, double reel = 0,
                        std::optional<std::string> fin_prevue = std::nullopt,
                        std::optional<std::int64_t> lot = std::nullopt) {
    // The caller picks the id, which lets a test insert works in an order different from both
    // their ids and their dates. owner_id and artisan_id are not set, so a work added here is tied
    // to an owner only through its building.
    return insert(
        "INSERT INTO travaux (id, immeuble_id, lot_id, titre, statut, date_debut, date_fin_prevue, cout_prevu, "
        "cout_reel) "
        "VALUES (?1, ?2, ?3, 'W', ?4, ?5, ?6, ?7, ?8)",
        id, immeuble_id, lot, statut, date_debut, fin_prevue, prevu, reel);
  }
};

// The amount is actual minus planned, so a saving is negative: 800 against 1000 gives -200 and -20
// %. With nothing planned there is no base to divide by, and the percentage is absent instead of
// zero or infinite.
TEST(TravauxRules, BudgetVarianceIsCentExactWithAnUnroundedPercentage) {
  struct Case {
    double prevu, reel, amount;
    std::optional<double> percent;
  };
  // 0.3 - 0.1 in doubles is 0.19999999999999998, so the fifth case passes only if the subtraction
  // is done in cents. The last one, 1 over 3, expects 33.333... and would fail if the percentage
  // were rounded to two decimals.
  for (const auto& c : std::vector<Case>{{1000, 1250, 250, 25.0},
                                         {1000, 800, -200, -20.0},
                                         {0, 150, 150, std::nullopt},
                                         {0, 0, 0, std::nullopt},
                                         {0.1, 0.3, 0.2, 200.0},
                                         {3, 4, 1, 100.0 / 3.0}}) {
    SCOPED_TRACE(std::to_string(c.prevu) + " / " + std::to_string(c.reel));
    const auto v = budget_variance(c.prevu, c.reel);
    EXPECT_EQ(v.amount.euros(), c.amount);
    // Stops the test here if only one side has a percentage, because the lines below dereference
    // both.
    ASSERT_EQ(v.percent.has_value(), c.percent.has_value());
    if (c.percent) {
      EXPECT_DOUBLE_EQ(*v.percent, *c.percent);
    }
  }
}

// today is fixed at 15 June 2024, so the expected answers do not depend on the day the test runs.
TEST(TravauxRules, OverdueOnlyForAnUnfinishedWorkWhosePlannedEndHasPassed) {
  const year_month_day today{year(2024), month(6), day(15)};
  struct Case {
    std::string statut;
    std::optional<std::string> fin_prevue;
    bool overdue;
  };
  // The comparison is strict: an end on the 14th is late on the 15th, an end on the 15th is not. A
  // date without zero padding, 2024-6-1, is still read. Month 13 and the day-first form are not
  // readable as dates, and the work then counts as not late. Only the exact text termine ends a
  // work, so Termine with a capital stays overdue.
  for (const auto& c : std::vector<Case>{{"en_cours", "2024-06-14", true},
                                         {"en_cours", "2024-06-15", false},
                                         {"planifie", "2024-6-1", true},
                                         {"termine", "2023-06-15", false},
                                         {"Termine", "2023-06-15", true},
                                         {"en_cours", "2024-13-01", false},
                                         {"en_cours", "01/05/2024", false},
                                         {"en_cours", "", false},
                                         {"en_cours", std::nullopt, false}}) {
    SCOPED_TRACE(c.statut + " " + c.fin_prevue.value_or("(none)"));
    EXPECT_EQ(is_travaux_overdue(c.statut, c.fin_prevue, today), c.overdue);
  }
}

// The ids are neither in date order nor in insertion order, so the expected list can only come
// from the sort: start date descending, then id descending, with undated works last. Works 7 and 3
// share 10 May, and 7 comes first by its higher id; 5 started in March; 9 has no start.
TEST_F(TravauxTest, ListsTheOwnersWorksLatestStartFirstWithVarianceAndOverdue) {
  const auto b = building("Les Tilleuls");
  add_work(5, b, "planifie", "2024-03-01", 1000, 1250);
  add_work(3, b, "planifie", "2024-05-10");
  add_work(9, b, "planifie", std::nullopt);
  // A planned end of yesterday on a work in progress makes this the one listed work that is
  // overdue.
  add_work(7, b, "en_cours", "2024-05-10", 0, 0, days_from_today(-1));
  add_work(11, std::nullopt, "planifie", "2025-01-01");  // no building: no owner
  EXPECT_EQ(listed_ids(), (std::vector<std::int64_t>{7, 3, 5, 9}));

  const auto works = ok("list_travaux", {{"immeubleId", nullptr}, {"lotId", nullptr}, {"statut", nullptr}});
  // Position 2 holds work 5, after 7 and 3. It is the one with costs: 1250 against 1000 gives the
  // 250 and 25 % below.
  const auto& w5 = works[2];
  EXPECT_EQ(w5["budget_variance_amount"], 250.0);
  EXPECT_EQ(w5["budget_variance_percent"], 25.0);
  // Work 9 has a planned cost of 0, so its percentage is null in the reply.
  EXPECT_EQ(works[3]["budget_variance_percent"], nullptr);
  EXPECT_EQ(works[0]["is_overdue"], true);
  EXPECT_EQ(works[1]["is_overdue"], false);
  EXPECT_EQ(w5["immeuble_nom"], "Les Tilleuls");
  EXPECT_EQ(w5["lot_ref"], nullptr);
  EXPECT_EQ(w5["artisan_nom"], nullptr);
  // Keys in the order the page reads them.
  std::vector<std::string> keys;
  // The loop takes the keys in the order the object holds them, so the comparison fails on a moved
  // key as well as on a missing or an extra one.
  for (const auto& [key, value] : w5.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"id",
                                            "immeuble_id",
                                            "immeuble_nom",
                                            "lot_id",
                                            "lot_ref",
                                            "artisan_id",
                                            "artisan_nom",
                                            "titre",
                                            "description",
                                            "categorie",
                                            "date_debut",
                                            "date_fin_prevue",
                                            "date_fin_reelle",
                                            "cout_prevu",
                                            "cout_reel",
                                            "priority",
                                            "statut",
                                            "budget_variance_amount",
                                            "budget_variance_percent",
                                            "is_overdue",
                                            "notes"}));
}

// Filters add up: a work must meet each one that is not null. Start dates rise with the ids, so
// each expected list is in falling id order.
TEST_F(TravauxTest, FiltersByBuildingLotAndExactStatus) {
  const auto b1 = building("A");
  const auto b2 = building("B");
  const auto owner = ok("get_active_owner_id").get<std::int64_t>();
  const auto lot1 = add_lot(b1, "L1", owner);
  add_work(1, b1, "en_cours", "2024-01-01", 0, 0, std::nullopt, lot1);
  add_work(2, b1, "planifie", "2024-01-02");
  // The plain INSERT accepts this mismatch, which save_travaux would not be asked to produce here.
  // It separates the two filters: lot L1 alone finds works 3 and 1, while L1 together with
  // building A finds only 1.
  add_work(3, b2, "en_cours", "2024-01-03", 0, 0, std::nullopt, lot1);  // a lot of another building
  add_work(4, b2, "En_cours", "2024-01-04");
  struct Case {
    Json args;
    std::vector<std::int64_t> want;
  };
  // The status is compared exactly, so en_cours finds 3 and 1 but not work 4, stored as En_cours.
  // The last case sends no filter keys at all and gets the four works, which shows that an absent
  // key acts like a null one.
  for (const auto& c : std::vector<Case>{
           {{{"immeubleId", nullptr}, {"lotId", nullptr}, {"statut", "en_cours"}}, {3, 1}},
           {{{"immeubleId", b1}, {"lotId", lot1}, {"statut", nullptr}}, {1}},
           {{{"immeubleId", nullptr}, {"lotId", lot1}, {"statut", nullptr}}, {3, 1}},
           {{{"immeubleId", b2}, {"lotId", nullptr}, {"statut", "en_cours"}}, {3}},
           {{{"immeubleId", nullptr}, {"lotId", nullptr}, {"statut", ""}}, {}},
           {{}, {4, 3, 2, 1}},
       }) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(listed_ids(c.args), c.want);
  }
}

// The work is finished and has costs, so it would show up in the list and in the total if the
// owner were not taken into account.
TEST_F(TravauxTest, ListAndStatisticsLeaveOutOtherOwnersWorks) {
  const auto mine = building("A");
  add_work(1, mine, "termine", "2024-01-01", 100, 100);
  // Has to come after building(), which creates the building for whichever owner is active at that
  // moment.
  switch_to_other_owner();
  EXPECT_TRUE(listed_ids().empty());
  const auto stats = ok("get_travaux_stats");
  EXPECT_EQ(stats["total"], 0);
}

TEST_F(TravauxTest, StatisticsCountStatusesOverdueAndCentExactTotals) {
  // With no works the completion rate is 0.0, not the result of dividing by zero, and the sums are
  // decimal zeros.
  const auto empty = ok("get_travaux_stats");
  EXPECT_EQ(empty, Json::parse(R"({"total":0,"planifies":0,"en_cours":0,"termines":0,"overdue":0,"cout_prevu_total":0.0,
                                   "cout_reel_total":0.0,"depassement_global":0.0,"taux_avancement":0.0})"));

  const auto b = building("A");
  // Only work 3 is overdue: 1 is thirty days past its planned end but finished, 2 has no planned
  // end, and 4 ends today, which is not yet late.
  add_work(1, b, "termine", "2024-01-01", 400, 500, days_from_today(-30));
  add_work(2, b, "termine", "2024-01-01", 600, 700);
  add_work(3, b, "en_cours", "2024-01-01", 0, 0, days_from_today(-1));
  add_work(4, b, "planifie", "2024-01-01", 0, 0, days_from_today(0));
  auto stats = ok("get_travaux_stats");
  EXPECT_EQ(stats["total"], 4);
  EXPECT_EQ(stats["planifies"], 1);
  EXPECT_EQ(stats["en_cours"], 1);
  EXPECT_EQ(stats["termines"], 2);
  EXPECT_EQ(stats["overdue"], 1);
  // Planned costs are 400 + 600 and actual ones 500 + 700, so the overrun is 1200 - 1000 = 200.
  // Two finished works out of four give a rate of 50.
  EXPECT_EQ(stats["cout_prevu_total"], 1000.0);
  EXPECT_EQ(stats["cout_reel_total"], 1200.0);
  EXPECT_EQ(stats["depassement_global"], 200.0);
  EXPECT_EQ(stats["taux_avancement"], 50.0);

  // Three works remain. The two costed ones now add 0.1 and 0.2, whose sum in doubles is
  // 0.30000000000000004; the exact 0.3 expected below therefore needs sums kept in cents.
  sql("DELETE FROM travaux WHERE id = 4");
  sql("UPDATE travaux SET cout_prevu = 0.1, cout_reel = 0.2 WHERE id = 1");
  sql("UPDATE travaux SET cout_prevu = 0.2, cout_reel = 0.1 WHERE id = 2");
  // Termine with a capital is still part of the total but no longer counts as finished, so the
  // rate falls to one in three.
  sql("UPDATE travaux SET statut = 'Termine' WHERE id = 2");
  stats = ok("get_travaux_stats");
  EXPECT_DOUBLE_EQ(stats["taux_avancement"].get<double>(), 100.0 / 3.0);
  EXPECT_EQ(stats["termines"], 1);
  EXPECT_EQ(stats["cout_prevu_total"], 0.3);
  EXPECT_EQ(stats["cout_reel_total"], 0.3);
  EXPECT_EQ(stats["depassement_global"], 0.0);
}

// One form is saved twice: first without an id, which creates the work, then with the id it was
// given, which updates that same row.
TEST_F(TravauxTest, SaveCreatesAndUpdatesWithCostsToTheCentAndOneAuditEntryEach) {
  const auto b = building("A");
  auto form = work_form(b);
  form["cout_prevu"] = 1250.456;
  form["cout_reel"] = 0;
  form["date_debut"] = "2024-99-99";  // stored unchecked
  const auto id = save(form);
  // 1250.456 is rounded to the nearest cent before it is stored, hence 1250.46.
  EXPECT_EQ(scalar<double>("SELECT cout_prevu FROM travaux WHERE id = " + std::to_string(id)), 1250.46);
  EXPECT_EQ(scalar<std::string>("SELECT date_debut FROM travaux"), "2024-99-99");
  // The command leaves owner_id empty in the row; which owner a work belongs to follows from its
  // building.
  EXPECT_EQ(count("travaux WHERE owner_id IS NULL"), 1);
  // In SQLite, joining with a NULL gives NULL, so this comparison also shows that none of the five
  // columns is NULL. The details column carries the status.
  EXPECT_EQ(scalar<std::string>(
                "SELECT action || '|' || entity_type || '|' || entity_id || '|' || entity_label || '|' || details "
                "FROM audit_log ORDER BY id DESC LIMIT 1"),
            "CREATE|travaux|" + std::to_string(id) + "|Toiture|planifie");

  // Adding the id is what turns the next save into an update, and the command answers with the
  // same id.
  form["id"] = id;
  form["titre"] = "  Toiture  ";
  form["statut"] = "en_cours";
  EXPECT_EQ(save(form), id);
  const auto works = ok("list_travaux", Json::object());
  // Stops before works[0] is read if the update has added a second row or lost the first.
  ASSERT_EQ(works.size(), 1U);
  // The spaces around the title are kept, in the row and in the audit label below.
  EXPECT_EQ(works[0]["titre"], "  Toiture  ");
  EXPECT_EQ(works[0]["statut"], "en_cours");
  EXPECT_EQ(scalar<std::string>(
                "SELECT action || '|' || entity_label || '|' || details FROM audit_log ORDER BY id DESC LIMIT 1"),
            "UPDATE|  Toiture  |en_cours");
}

// Work 50 stands in another owner's building and work 51 in no building. The first is answered as
// not authorised, the second as not found, the same as an id that does not exist.
TEST_F(TravauxTest, RefusalsAnswerTheirTextAndChangeNothing) {
  const auto mine = building("A");
  const auto owner = ok("get_active_owner_id").get<std::int64_t>();
  const auto my_lot = add_lot(mine, "L1", owner);
  const auto my_work = save(work_form(mine));
  const auto other = add_owner("SCI Voisine");
  const auto foreign_building = add_building("B", other);
  const auto foreign_lot = add_lot(foreign_building, "F1", other);
  add_work(50, foreign_building, "planifie", std::nullopt);
  add_work(51, std::nullopt, "planifie", std::nullopt);

  // Takes the form by value, so each case changes its own copy. Calls can be nested to set two
  // keys, as in the case that sets both id and lot_id.
  auto with = [](Json form, const std::string& key, Json value) {
    form[key] = std::move(value);
    return form;
  };
  struct Case {
    std::string command;
    Json args;
    std::string want;
  };
  // The third case gives the active owner's own work and lot with a foreign building, so the
  // building alone is enough to refuse it. A foreign lot and a lot that does not exist get the
  // same text. The two cost cases lie outside the range Money accepts, and the text repeats the
  // amount as received.
  const std::vector<Case> cases = {
      {"save_travaux", {{"form", work_form(std::nullopt)}}, "Immeuble introuvable"},
      {"save_travaux", {{"form", work_form(9999)}}, "Immeuble introuvable"},
      {"save_travaux", {{"form", work_form(foreign_building)}}, "Accès non autorisé à cet immeuble"},
      {"save_travaux",
       {{"form", with(with(work_form(foreign_building), "id", my_work), "lot_id", my_lot)}},
       "Accès non autorisé à cet immeuble"},
      {"save_travaux",
       {{"form", with(work_form(mine), "lot_id", foreign_lot)}},
       "Lot introuvable pour le bailleur actif."},
      {"save_travaux", {{"form", with(work_form(mine), "lot_id", 9999)}}, "Lot introuvable pour le bailleur actif."},
      {"save_travaux", {{"form", with(work_form(mine), "id", 9999)}}, "Travaux introuvables"},
      {"save_travaux", {{"form", with(work_form(mine), "id", 51)}}, "Travaux introuvables"},
      {"save_travaux", {{"form", with(work_form(mine), "id", 50)}}, "Accès non autorisé à ces travaux"},
      {"save_travaux", {{"form", with(work_form(mine), "cout_prevu", 1e308)}}, "Montant invalide : 1e+308."},
      {"save_travaux", {{"form", with(work_form(mine), "cout_reel", -2e9)}}, "Montant invalide : -2000000000."},
      {"delete_travaux", {{"id", 9999}}, "Travaux introuvables"},
      {"delete_travaux", {{"id", 51}}, "Travaux introuvables"},
      {"delete_travaux", {{"id", 50}}, "Accès non autorisé à ces travaux"},
  };
  // Taken once, after the setup has written its rows. One snapshot serves all the cases because
  // none of them may change anything; a refusal that wrote something would also fail the cases
  // after it.
  const auto before = snapshot();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.dump());
    EXPECT_EQ(err(c.command, c.args), c.want);
    EXPECT_EQ(snapshot(), before);
  }
}

// The deleted work leaves no entry in trash_entry, and its document rows go with it, but the file
// those rows point to stays on disk.
TEST_F(TravauxTest, DeleteIsOutrightKeepsTheFilesAndIsAudited) {
  const auto b = building("A");
  const auto id = save(work_form(b));
  const auto file = dir / "devis.pdf";
  std::ofstream(file) << "%PDF";
  // Gives the delete a document row to remove, pointing to a file that really exists, so the
  // checks below can tell the row from the file.
  sql("INSERT INTO work_documents (work_id, file_path) VALUES (?1, ?2)", id, file.string());
  EXPECT_EQ(ok("delete_travaux", {{"id", id}}), nullptr);
  EXPECT_EQ(count("travaux"), 0);
  EXPECT_EQ(count("work_documents"), 0);
  EXPECT_EQ(count("trash_entry"), 0);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(
      scalar<std::string>("SELECT action || '|' || entity_id || '|' || entity_label || '|' || details FROM audit_log "
                          "ORDER BY id DESC LIMIT 1"),
      "DELETE|" + std::to_string(id) + "|Toiture|");

  // A title that does not read as text is an error, and the work stays.
  const auto unreadable = save(work_form(b));
  // A blob literal stays a blob in the column, whatever the column's declared type. The delete
  // reads the title as text, which is where it fails, as the error's column name shows.
  sql("UPDATE travaux SET titre = X'00' WHERE id = ?1", unreadable);
  const auto before = snapshot();
  EXPECT_EQ(err("delete_travaux", {{"id", unreadable}}),
            "Invalid column type Blob at index: 0, name: titre (expected Text)");
  EXPECT_EQ(snapshot(), before);
}

// The rows are removed with plain SQL and not through commands, so it is the database schema that
// has to clear the three references and leave the work in place.
TEST_F(TravauxTest, RemovingABuildingLotOrContractorKeepsItsWorks) {
  const auto b = building("A");
  const auto owner = ok("get_active_owner_id").get<std::int64_t>();
  const auto lot = add_lot(b, "L1", owner);
  const auto artisan = insert("INSERT INTO artisan (nom) VALUES ('Martin')");
  auto form = work_form(b);
  form["lot_id"] = lot;
  form["artisan_id"] = artisan;
  const auto id = save(form);
  sql("DELETE FROM artisan");
  sql("DELETE FROM lot");
  sql("DELETE FROM immeuble");
  EXPECT_EQ(count("travaux WHERE immeuble_id IS NULL AND lot_id IS NULL AND artisan_id IS NULL AND id = " +
                  std::to_string(id)),
            1);
}

// A form can be sent as an object or as an array of its values in field order. As an object it
// must have notes, although id, lot_id, artisan_id and the dates may be left out.
TEST_F(TravauxTest, DecoderTextsNameTheFormAndItsKeys) {
  const auto b = building("A");
  auto no_notes = work_form(b);
  no_notes.erase("notes");
  // The values stand for id, building, lot, contractor, title, description, category, three dates,
  // two costs, priority and status. The fifteenth, notes, is missing.
  Json fourteen =
      Json::array({nullptr, b, nullptr, nullptr, "T", "", "", nullptr, nullptr, nullptr, 0, 0, "normal", "planifie"});
  EXPECT_EQ(err("save_travaux", {{"form", no_notes}}),
            "invalid args `form` for command `save_travaux`: missing field `notes`");
  EXPECT_EQ(err("save_travaux", {{"form", fourteen}}),
            "invalid args `form` for command `save_travaux`: invalid length 14, expected struct TravauxForm with 15 "
            "elements");
  // Adding the fifteenth value completes the array, and the same form is then saved. A single work
  // in the list afterwards shows that the two refused forms stored nothing.
  fourteen.push_back("");
  EXPECT_GT(ok("save_travaux", {{"form", fourteen}}).get<std::int64_t>(), 0);
  // A form without id, lot, contractor and dates is a new work.
  const auto works = ok("list_travaux", Json::object());
  ASSERT_EQ(works.size(), 1U);
  EXPECT_EQ(works[0]["lot_id"], nullptr);
  EXPECT_EQ(works[0]["date_debut"], nullptr);
}

// The delay runs from the planned end to the actual end, or to today if there is no actual end and
// the work is not finished. From 31 March to 5 April is 5 days; from 5 June to 15 June, with no
// actual end, is 10. Ending early gives 0, never a negative count, and without a planned end there
// is nothing to count from.
TEST(TravauxRules, DelayCountsFromThePlannedEnd) {
  const year_month_day today{year(2024), month(6), day(15)};
  const auto d = [](int y, unsigned m, unsigned dd) {
    return std::optional(year_month_day{year(y), month(m), day(dd)});
  };
  struct Case {
    std::string statut;
    std::optional<year_month_day> fin_prevue, fin_reelle;
    std::int64_t want;
  };
  for (const auto& c : std::vector<Case>{{"en_cours", std::nullopt, d(2024, 4, 5), 0},
                                         {"termine", d(2024, 3, 31), d(2024, 4, 5), 5},
                                         {"en_cours", d(2024, 3, 31), d(2024, 3, 20), 0},
                                         {"en_cours", d(2024, 6, 5), std::nullopt, 10},
                                         {"termine", d(2024, 6, 5), std::nullopt, 0},
                                         {"en_cours", d(2024, 6, 15), std::nullopt, 0}}) {
    SCOPED_TRACE(c.statut + " " + std::to_string(c.want));
    EXPECT_EQ(work_delay_days(c.statut, c.fin_prevue, c.fin_reelle, today), c.want);
  }
}

TEST_F(TravauxTest, DetailsGiveTheScheduleFiguresOfAnyWork) {
  const auto b = building("Les Tilleuls");
  const auto owner = ok("get_active_owner_id").get<std::int64_t>();
  const auto lot = add_lot(b, "A1", owner);
  const auto artisan =
      insert("INSERT INTO artisan (nom, rating, telephone, email) VALUES ('Martin', 4, '06', 'm@example.org')");
  const auto ten_days_ago = days_from_today(-10);
  struct Case {
    std::string name, statut;
    std::optional<std::string> debut, fin_prevue, fin_reelle;
    std::optional<std::int64_t> duration;
    std::int64_t delay;
    bool overdue;
  };
  // The duration is planned end minus start: 1 to 31 March is 30 days, a start after the end gives
  // 0, and a missing date gives null. Being overdue depends on the status, not on the actual end,
  // so the second case is still overdue though it ended on 5 April. An actual end that cannot be
  // read is ignored, and the delay then runs to today.
  for (const auto& c : std::vector<Case>{
           {"finished in time", "termine", "2024-03-01", "2024-03-31", std::nullopt, 30, 0, false},
           {"finished late, still in progress", "en_cours", "2024-03-01", "2024-03-31", "2024-04-05", 30, 5, true},
           {"finished early", "termine", "2024-03-01", "2024-03-31", "2024-03-20", 30, 0, false},
           {"late", "en_cours", std::nullopt, ten_days_ago, std::nullopt, std::nullopt, 10, true},
           {"late, finished", "termine", std::nullopt, ten_days_ago, std::nullopt, std::nullopt, 0, false},
           {"late, unreadable actual end", "en_cours", std::nullopt, ten_days_ago, "2024-13-45", std::nullopt, 10,
            true},
           {"start after the planned end", "termine", "2024-04-10", "2024-03-31", std::nullopt, 0, 0, false},
           {"no planned end", "en_cours", "2024-03-01", std::nullopt, "2024-04-05", std::nullopt, 0, false},
       }) {
    SCOPED_TRACE(c.name);
    // Each case inserts its work under id 1, so the previous one must go first.
    sql("DELETE FROM travaux");
    sql("INSERT INTO travaux (id, immeuble_id, lot_id, artisan_id, titre, statut, date_debut, date_fin_prevue, "
        "date_fin_reelle, "
        "cout_prevu, cout_reel) VALUES (1, ?1, ?2, ?3, 'Toiture', ?4, ?5, ?6, ?7, 1000, 1250)",
        b, lot, artisan, c.statut, c.debut, c.fin_prevue, c.fin_reelle);
    const auto details = ok("get_work_details", {{"workId", 1}});
    // A duration that cannot be computed is null, whereas the delay next to it is 0 when it cannot
    // be computed.
    EXPECT_EQ(details["planned_duration_days"], c.duration ? Json(*c.duration) : Json(nullptr));
    EXPECT_EQ(details["delay_days"], c.delay);
    EXPECT_EQ(details["is_overdue"], c.overdue);
    EXPECT_EQ(details["budget_variance_amount"], 250.0);
    EXPECT_EQ(details["budget_variance_percent"], 25.0);
    EXPECT_EQ(details["immeuble_nom"], "Les Tilleuls");
    EXPECT_EQ(details["lot_ref"], "A1");
    EXPECT_EQ(details["artisan_rating"], 4);
    EXPECT_EQ(details["artisan_email"], "m@example.org");
  }
}

// A work without a building is missing from the list and refused by save and delete, yet its
// details can be read, with null for whatever the building, lot or contractor would supply.
TEST_F(TravauxTest, DetailsOfAWorkWithoutPlaceAndOfAnUnknownOne) {
  add_work(3, std::nullopt, "planifie", std::nullopt);
  const auto details = ok("get_work_details", {{"workId", 3}});
  for (const char* key : {"immeuble_id", "immeuble_nom", "lot_id", "lot_ref", "artisan_id", "artisan_nom",
                          "artisan_rating", "artisan_telephone", "artisan_email", "planned_duration_days"}) {
    EXPECT_EQ(details[key], nullptr) << key;
  }
  EXPECT_EQ(details["delay_days"], 0);
  EXPECT_EQ(details["documents_count"], 0);
  EXPECT_EQ(details["documents"], Json::array());
  std::vector<std::string> keys;
  for (const auto& [key, value] : details.items()) keys.push_back(key);
  // Checks the first key, the last key and their number, so a renamed or moved key in between
  // would pass here.
  EXPECT_EQ(keys.front(), "id");
  EXPECT_EQ(keys.back(), "documents");
  EXPECT_EQ(keys.size(), 28U);
  EXPECT_EQ(err("get_work_details", {{"workId", 404}}), "Chantier introuvable.");
}

// The window for expiring soon includes the thirtieth day. Yesterday's date is expired and no
// longer soon, with a count of -1, and a document without a date has neither flag and a null
// count.
TEST_F(TravauxTest, DetailsCarryTheDocumentsWithTheirExpiryFlags) {
  const auto b = building("A");
  const auto id = save(work_form(b));
  sql("INSERT INTO work_documents (work_id, file_path, original_filename, expiration_date) VALUES (?1, 'a', "
      "'soon.pdf', ?2)",
      id, days_from_today(30));
  sql("INSERT INTO work_documents (work_id, file_path, original_filename, expiration_date) VALUES (?1, 'b', 'old.pdf', "
      "?2)",
      id, days_from_today(-1));
  sql("INSERT INTO work_documents (work_id, file_path, original_filename) VALUES (?1, 'c', 'none.pdf')", id);
  const auto details = ok("get_work_details", {{"workId", id}});
  EXPECT_EQ(details["documents_count"], 3);
  // Keyed by file name, so the test does not depend on the order in which the documents arrive.
  std::map<std::string, std::tuple<bool, bool, Json>> flags;
  for (const auto& doc : details["documents"]) {
    flags[doc["original_filename"]] = {doc["expires_soon"], doc["is_expired"], doc["days_until_expiration"]};
  }
  EXPECT_EQ(flags["soon.pdf"], std::make_tuple(true, false, Json(30)));
  EXPECT_EQ(flags["old.pdf"], std::make_tuple(false, true, Json(-1)));
  EXPECT_EQ(flags["none.pdf"], std::make_tuple(false, false, Json(nullptr)));
}

}  // namespace
}  // namespace fw::test
