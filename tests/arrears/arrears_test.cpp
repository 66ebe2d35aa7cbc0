// Arrears cases opened and closed from the rent months, the reminder each
// case's age calls for, the list of open cases and the readers, on a real
// database with case ages set by writing the opening time.

#include "services/arrears.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "arrears/arrears_fixture.hpp"

namespace fw::test {
namespace {

// An empty subclass, so that these tests form a suite under their own name.
class ArrearsTest : public ArrearsFixture {};

TEST_F(ArrearsTest, SeverityIsFixedFromTheRemainderAtOpening) {
  struct Case {
    double loyer;
    std::string severity;
  };
  // The values sit on both sides of each limit: 400 is already medium and 1000 already high, while
  // one cent less stays in the class below.
  const std::vector<Case> cases = {{399.99, "low"}, {400, "medium"}, {999.99, "medium"}, {1000, "high"}};
  std::vector<std::int64_t> tenants;
  for (const auto& c : cases) tenants.push_back(unpaid_tenant("Loc " + std::to_string(c.loyer), c.loyer));
  // sync() answers the number of cases it opened.
  EXPECT_EQ(sync(), 4);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].loyer);
    const auto id = std::to_string(case_of(tenants[i]));
    EXPECT_EQ(scalar<double>("SELECT amount_due FROM arrears_case WHERE id = " + id), cases[i].loyer);
    EXPECT_EQ(scalar<std::string>("SELECT severity FROM arrears_case WHERE id = " + id), cases[i].severity);
    EXPECT_EQ(scalar<std::string>("SELECT status FROM arrears_case WHERE id = " + id), "open");
  }
}

TEST_F(ArrearsTest, SyncOpensCasesOnlyForUnpaidMonthsOfTheActiveOwner) {
  struct Case {
    std::string label;
    std::function<std::int64_t()> make;  // answers the tenant
    std::int64_t open_after;
  };
  // A rent row written as older versions or imports leave it.
  const auto raw_month = [&](const std::string& nom, const std::string& reste, double encours) {
    // The row is written directly to get remainders that saving a month does not give. `reste` is
    // joined into the statement as SQL text, because that lets the word NULL stand for a real
    // null. The balance is bound as usual.
    const auto id = tenant(nom, 450, 0, 0);
    sql("INSERT INTO loyer_mensuel (locataire_id, mois, reste_a_charge, encours_cumule, owner_id) "
        "VALUES (?1, '2025-03', " +
            reste + ", ?2, 1)",
        id, encours);
    return id;
  };
  // A case needs two things: the month's own remainder of at least a cent, and a tenant who still
  // owes overall. The tenant in credit starts at -1000, so an unpaid 450 leaves the balance at
  // -550 and no case is opened.
  const std::vector<Case> cases = {
      {"unpaid month", [&] { return unpaid_tenant("Nina Roux", 450); }, 1},
      {"remainder NULL", [&] { return raw_month("Reste nul", "NULL", 450); }, 0},
      {"remainder 0", [&] { return raw_month("Reste zero", "0", 450); }, 0},
      {"remainder negative", [&] { return raw_month("Reste negatif", "-20", 450); }, 0},
      {"remainder under a cent", [&] { return raw_month("Reste infime", "0.004", 450); }, 0},
      {"another owner's tenant", [&] { return unpaid_tenant("Autre", 450, "2025-03", kOtherOwner); }, 0},
      {"tenant in the trash",
       [&] {
         const auto id = unpaid_tenant("Parti", 450);
         // The month is saved before the tenant is put in the trash. The debt remains, so a case
         // is still opened.
         trash(id);
         return id;
       },
       1},
      {"month with a closed case and a remainder",
       [&] {
         const auto id = unpaid_tenant("Rouvert", 450);
         // A closed case for the same month must not count as the month having its case, so the
         // sync opens a new one beside it.
         sql("INSERT INTO arrears_case (locataire_id, mois, amount_due, severity, status, closed_date) "
             "VALUES (?1, '2025-03', 450, 'medium', 'closed', CURRENT_TIMESTAMP)",
             id);
         return id;
       },
       1},
      {"tenant in credit overall", [&] { return unpaid_tenant("En avance", 450, "2025-03", kOwner, -1000); }, 0},
      {"latest month settles the balance",
       [&] {
         const auto id = unpaid_tenant("Rattrape", 450);
         // March leaves 450 due and April adds 450, so paying 900 in April brings the balance to
         // 0. March's own remainder is still 450, yet no case may be opened for it.
         save_month(id, "2025-04", 900);
         return id;
       },
       0},
  };
  std::vector<std::int64_t> tenants;
  // Every tenant is set up before the single sync, so one run has to tell all the situations
  // apart.
  for (const auto& c : cases) tenants.push_back(c.make());
  EXPECT_EQ(sync(), 3);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(open_cases(tenants[i]), cases[i].open_after);
  }
  // A second run right after finds every unpaid month with its case.
  const auto before = snapshot();
  // The equal snapshots say more than the 0: the second run writes nothing at all.
  EXPECT_EQ(sync(), 0);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ArrearsTest, SyncClosesTheCasesOfPaidOrVanishedMonthsAndTheCalendarDropsThem) {
  const auto paid = unpaid_tenant("Nina Roux", 450);
  const auto partly = unpaid_tenant("Paul Petit", 450);
  const auto gone = unpaid_tenant("Ligne effacee", 450);
  const auto foreign = unpaid_tenant("Voisin", 450, "2025-03", kOtherOwner);
  // Four months are unpaid, but the neighbour belongs to another owner and is not counted. That
  // tenant's case is added by hand below.
  ASSERT_EQ(sync(), 3);
  sql("INSERT INTO arrears_case (locataire_id, mois, amount_due, severity) VALUES (?1, '2025-03', 450, 'medium')",
      foreign);
  // Joins the titles of the arrears events into one text, leaving out events from other sources,
  // so a tenant can be looked up by name.
  const auto calendar_titles = [&] {
    std::string titles;
    for (const auto& event : ok("list_calendar_events", {{"daysAhead", 30}}))
      if (event["source"] == "arrears") titles += event["title"].get<std::string>() + ";";
    return titles;
  };
  // Checked before anything is paid. Without this, the name missing from the calendar later could
  // also mean that it had not been there at all.
  EXPECT_NE(calendar_titles().find("Nina Roux"), std::string::npos);

  save_month(paid, "2025-03", 450);
  // 200 of the 450 is paid, so 250 remains due and the case must survive the sync.
  save_month(partly, "2025-03", 200);
  sql("DELETE FROM loyer_mensuel WHERE locataire_id = ?1", gone);
  // The other owner's month is settled too, so a sync that forgot to filter by owner would close
  // that case and fail the check below.
  sql("UPDATE loyer_mensuel SET reste_a_charge = 0, encours_cumule = 0 WHERE locataire_id = ?1", foreign);
  // Two cases are closed in this run, but the answer counts openings, hence 0.
  EXPECT_EQ(sync(), 0);

  EXPECT_EQ(open_cases(paid), 0);
  EXPECT_EQ(count("arrears_case WHERE status = 'closed' AND closed_date IS NOT NULL AND locataire_id = " +
                  std::to_string(paid)),
            1);
  EXPECT_EQ(open_cases(gone), 0);
  // Still owed in part: the case stays open with what it was opened with.
  EXPECT_EQ(open_cases(partly), 1);
  // 250 is left to pay, but amount_due keeps the 450 from the opening. The current remainder has
  // to be read from the rent month.
  EXPECT_EQ(scalar<double>("SELECT amount_due FROM arrears_case WHERE id = " + std::to_string(case_of(partly))), 450);
  EXPECT_EQ(scalar<double>("SELECT amount_due FROM arrears_case WHERE id = " + std::to_string(case_of(paid))), 450);
  EXPECT_EQ(scalar<std::string>("SELECT severity FROM arrears_case WHERE id = " + std::to_string(case_of(paid))),
            "medium");
  // Another owner's cases are that owner's business.
  EXPECT_EQ(open_cases(foreign), 1);

  const auto titles = calendar_titles();
  EXPECT_EQ(titles.find("Nina Roux"), std::string::npos) << titles;
  EXPECT_EQ(titles.find("Ligne effacee"), std::string::npos) << titles;
  EXPECT_NE(titles.find("Paul Petit"), std::string::npos) << titles;
}

TEST_F(ArrearsTest, RemindersFollowTheAgeOfEachCase) {
  struct Case {
    int age;
    std::string steps;
  };
  // The steps start at 5, 15 and 30 days, the day itself included. A case first seen at 15 days
  // gets step 2 alone: the missed step 1 is not added afterwards.
  const std::vector<Case> cases = {{4, ""}, {5, "1"}, {14, "1"}, {15, "2"}, {29, "2"}, {30, "3"}, {40, "3"}};
  std::vector<std::int64_t> ids;
  for (const auto& c : cases) {
    unpaid_tenant("Age " + std::to_string(c.age), 450);
  }
  ASSERT_EQ(sync(), static_cast<std::int64_t>(cases.size()));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The age is part of the tenant's name, so the case can be found by it. This keeps ids[i] in
    // line with cases[i] whatever order the sync opened them in.
    ids.push_back(
        scalar<std::int64_t>("SELECT a.id FROM arrears_case a JOIN locataire l ON l.id = a.locataire_id "
                             "WHERE l.nom = 'Age " +
                             std::to_string(cases[i].age) + "'"));
    age(ids.back(), cases[i].age);
  }
  // Seven cases less the one of 4 days, which is too young for a reminder.
  EXPECT_EQ(prepare(), 6);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].age);
    EXPECT_EQ(steps(ids[i]), cases[i].steps);
  }
  EXPECT_EQ(count("reminder_event WHERE status = 'pending' AND channel = 'email' AND sent_at IS NULL"), 6);
  EXPECT_EQ(count("arrears_case WHERE status = 'open'"), 7);

  // The same day again: every due step is there already.
  EXPECT_EQ(prepare(), 0);
  // Older, a case gets the next step only, whether the earlier one was sent or not.
  sql("UPDATE reminder_event SET status = 'sent', sent_at = CURRENT_TIMESTAMP WHERE arrears_case_id = ?1", ids[1]);
  // The case of 5 days, whose step 1 is marked sent, moves into the second range and gets step 2.
  // The case of 14 days, whose step 1 is still pending, jumps to 31 days and gets step 3, with
  // step 2 left out.
  age(ids[1], 20);
  age(ids[2], 31);
  EXPECT_EQ(prepare(), 2);
  EXPECT_EQ(steps(ids[1]), "1,2");
  EXPECT_EQ(steps(ids[2]), "1,3");
}

TEST_F(ArrearsTest, RemindersOnlyForTheActiveOwnersLiveTenantsWithMonthsStillUnpaid) {
  const auto due = unpaid_tenant("Nina Roux", 450);
  const auto trashed = unpaid_tenant("Parti", 450);
  const auto paid = unpaid_tenant("Regle", 450);
  const auto foreign = unpaid_tenant("Voisin", 450, "2025-03", kOtherOwner);
  const auto zero = tenant("Montant nul", 450, 0, 0);
  save_month(zero, "2025-03", 0);
  // Due, trashed, paid and zero each get a case. The neighbour's is inserted next, because the
  // sync does not open one for another owner.
  ASSERT_EQ(sync(), 4);
  sql("INSERT INTO arrears_case (locataire_id, mois, amount_due) VALUES (?1, '2025-03', 450)", foreign);
  // The case now says 0 while its month still has 450 to pay, so the checks at the end can tell
  // which of the two figures a decision rests on.
  sql("UPDATE arrears_case SET amount_due = 0 WHERE locataire_id = ?1", zero);
  // Ten days falls in the range of step 1 for all five, so a missing reminder cannot be put down
  // to age.
  for (const auto id : {due, trashed, paid, foreign, zero}) age(case_of(id), 10);
  // Both changes come after the sync, so the trashed and the paid tenant already have open cases
  // that the preparation must deal with.
  trash(trashed);
  save_month(paid, "2025-03", 450);

  // The two are those of `due` and `zero`. No sync is called after the payment, so it is the
  // preparation itself that closes the paid case.
  EXPECT_EQ(prepare(), 2);
  EXPECT_EQ(steps(case_of(due)), "1");
  EXPECT_EQ(steps(case_of(trashed)), "");
  // A tenant in the trash gets no reminder, but the debt is not settled and the case stays open.
  EXPECT_EQ(open_cases(trashed), 1);
  EXPECT_EQ(steps(case_of(foreign)), "");
  EXPECT_EQ(open_cases(foreign), 1);
  // Paid since: closed instead of chased.
  EXPECT_EQ(steps(case_of(paid)), "");
  EXPECT_EQ(open_cases(paid), 0);
  // A case that was opened owing nothing gets its reminder and is closed.
  EXPECT_EQ(steps(case_of(zero)), "1");
  EXPECT_EQ(open_cases(zero), 0);
}

TEST_F(ArrearsTest, AFailureLeavesTheSyncAndThePreparationUndone) {
  // The order of creation matters: the refused case comes last, so other work has been done by the
  // time its reminder fails and the rollback has something to undo.
  const auto paid = unpaid_tenant("Regle", 450);
  const auto due = unpaid_tenant("Nina Roux", 450);
  const auto refused = unpaid_tenant("Refuse", 450);
  ASSERT_EQ(sync(), 3);
  save_month(paid, "2025-03", 450);
  for (const auto id : {paid, due, refused}) age(case_of(id), 10);

  // The refused case's reminder fails after the paid case was closed and another reminder planned.
  sql("CREATE TRIGGER refuse_reminder BEFORE INSERT ON reminder_event WHEN NEW.arrears_case_id = " +
      std::to_string(case_of(refused)) + " BEGIN SELECT RAISE(ABORT, 'relance refusée'); END");
  auto before = snapshot();
  // The text raised by the trigger must reach the caller unchanged.
  EXPECT_EQ(err("generate_due_reminders"), "relance refusée");
  EXPECT_EQ(snapshot(), before);
  sql("DROP TRIGGER refuse_reminder");

  // The same for a case the sync would open after closing the paid one.
  const auto late = unpaid_tenant("Nouveau", 450);
  sql("CREATE TRIGGER refuse_case BEFORE INSERT ON arrears_case WHEN NEW.locataire_id = " + std::to_string(late) +
      " BEGIN SELECT RAISE(ABORT, 'dossier refusé'); END");
  // The paid case is still open here, since the failed preparation took its closing back. That
  // gives this sync a case to close before it fails on the new one.
  before = snapshot();
  EXPECT_EQ(err("sync_arrears_from_loyers"), "dossier refusé");
  EXPECT_EQ(snapshot(), before);

  // An opening time that does not read as a date gives no age: the row does not read.
  sql("DROP TRIGGER refuse_case");
  // SQLite's date functions give NULL for a text they cannot read as a date. The age is read as an
  // integer, so the NULL is an error and not an age of 0, and the command stops without writing.
  sql("UPDATE arrears_case SET open_date = 'pas une date' WHERE id = ?1", case_of(refused));
  before = snapshot();
  EXPECT_NE(err("generate_due_reminders").find("(expected Integer)"), std::string::npos);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(ArrearsTest, TheListShowsTheActiveOwnersOpenCasesNewestFirst) {
  // With no case the answer is an empty array, not null.
  EXPECT_EQ(ok("list_arrears_cases"), Json::array());
  const auto older = unpaid_tenant("Nina Roux", 450, "2025-02");
  const auto newer = unpaid_tenant("Paul Petit", 1200, "2025-03");
  const auto trashed = unpaid_tenant("Parti", 300, "2025-01");
  const auto closed = unpaid_tenant("Clos", 300);
  unpaid_tenant("Voisin", 450, "2025-03", kOtherOwner);
  // Nina, Paul, Parti and Clos. The neighbour's case is inserted by hand next and must stay out of
  // the list.
  ASSERT_EQ(sync(), 4);
  sql("INSERT INTO arrears_case (locataire_id, mois, amount_due) VALUES ((SELECT id FROM locataire WHERE nom = "
      "'Voisin'), '2025-03', 450)");
  // Paul's case keeps its opening time of now, so the expected order is Paul, then Nina at 3 days,
  // then Parti at 9. The months would give the same order, but here it is the opening times that
  // are set.
  age(case_of(older, "2025-02"), 3);
  age(case_of(trashed, "2025-01"), 9);
  // A whole amount is stored on purpose: the JSON must still carry it as a floating-point number
  // and not as an integer.
  sql("UPDATE arrears_case SET amount_due = 500 WHERE id = ?1", case_of(older, "2025-02"));
  sql("UPDATE arrears_case SET status = 'closed' WHERE locataire_id = ?1", closed);
  trash(trashed);

  const Json list = ok("list_arrears_cases");
  // Four cases of the active owner less the closed one. The trashed tenant's case is still listed.
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0]["locataire_id"], newer);
  EXPECT_EQ(list[0]["locataire_nom"], "Paul Petit");
  EXPECT_EQ(list[0]["severity"], "high");
  EXPECT_EQ(list[0]["amount_due"], 1200.0);
  EXPECT_EQ(list[1]["locataire_nom"], "Nina Roux");
  EXPECT_EQ(list[1]["mois"], "2025-02");
  EXPECT_TRUE(list[1]["amount_due"].is_number_float());
  EXPECT_EQ(list[1]["amount_due"], 500.0);
  EXPECT_EQ(list[2]["locataire_nom"], "Parti");
  EXPECT_EQ(list[2]["status"], "open");
  // Joins the keys in the order of the object, so comparing the text checks both the set of fields
  // and their sequence.
  const auto keys = [](const Json& item) {
    std::string out;
    for (const auto& [key, value] : item.items()) out += key + ",";
    return out;
  };
  EXPECT_EQ(keys(list[0]), "id,locataire_id,locataire_nom,mois,amount_due,severity,status,open_date,");
}

TEST_F(ArrearsTest, ReadersCountAndReadWhatTheCommandsNeed) {
  const auto nina = unpaid_tenant("Nina Roux", 450);
  const auto sans = unpaid_tenant("Sans Email", 300);
  const auto paid = unpaid_tenant("Regle", 450);
  ASSERT_EQ(sync(), 3);
  sql("UPDATE locataire SET email = 'nina@example.test' WHERE id = ?1", nina);
  sql("UPDATE locataire SET email = NULL WHERE id = ?1", sans);
  // 16 days gives each case step 2, so a count for step 1 can come only from the row added by
  // hand.
  for (const auto id : {nina, sans, paid}) age(case_of(id), 16);
  ASSERT_EQ(prepare(), 3);
  // The planned time is moved three days ahead. The reminders are still read below, so that time
  // does not hold them back.
  sql("UPDATE reminder_event SET scheduled_at = datetime('now', '+3 days')");
  // A step already sent counts like a pending one.
  sql("INSERT INTO reminder_event (arrears_case_id, step_no, status, sent_at) VALUES (?1, 1, 'sent', "
      "CURRENT_TIMESTAMP)",
      case_of(nina));
  EXPECT_EQ(count_reminders_for_step(db(), case_of(nina), 1), 1);
  EXPECT_EQ(count_reminders_for_step(db(), case_of(nina), 2), 1);
  EXPECT_EQ(count_reminders_for_step(db(), case_of(nina), 3), 0);
  // The count goes by tenant and month together: April has no case although March has one.
  EXPECT_EQ(count_open_arrears_cases(db(), nina, "2025-03"), 1);
  EXPECT_EQ(count_open_arrears_cases(db(), nina, "2025-04"), 0);

  save_month(nina, "2025-03", 100);  // 350 still due
  save_month(paid, "2025-03", 450);
  // Four rows exist: one is already sent, and the paid month's reminder is left out although its
  // case has not been closed yet. Two remain.
  auto pending = read_pending_reminders(db(), kOwner);
  ASSERT_TRUE(pending) << pending.error();
  ASSERT_EQ(pending->size(), 2u);
  EXPECT_EQ((*pending)[0].locataire_nom, "Nina Roux");
  EXPECT_EQ((*pending)[0].step_no, 2);
  // The month's present remainder, 450 - 100 = 350, is given in cents, not the 450 stored in the
  // case.
  EXPECT_EQ((*pending)[0].amount_due, Money::from_cents(35'000));
  EXPECT_EQ((*pending)[0].email, "nina@example.test");
  EXPECT_EQ((*pending)[1].locataire_nom, "Sans Email");
  // The address was set to NULL and is read as an empty text, so the missing address does not make
  // the row unreadable.
  EXPECT_EQ((*pending)[1].email, "");
  // Another owner sees none of them.
  auto foreign = read_pending_reminders(db(), kOtherOwner);
  ASSERT_TRUE(foreign);
  EXPECT_TRUE(foreign->empty());
}

TEST_F(ArrearsTest, TheLookupsOfTheSyncAndThePreparationUseTheirIndexes) {
  // Each row of a query plan has three numbers and a text, and the text names the index if one is
  // used. The texts are joined so that one search covers the whole plan.
  const auto plan = [&](const std::string& query) {
    std::string details;
    auto rows = db().query_all<std::tuple<std::int64_t, std::int64_t, std::int64_t, std::string>>(
        "EXPLAIN QUERY PLAN " + query);
    // EXPECT is used because ASSERT returns without a value, which a lambda that answers a string
    // does not allow. The `if` after it therefore guards the loop when the query fails.
    EXPECT_TRUE(rows) << (rows ? "" : rows.error());
    if (rows)
      for (const auto& row : *rows) details += std::get<3>(row) + ";";
    return details;
  };
  // The search is for the index by name, so renaming it fails this test as well as a plan that
  // scans the table.
  EXPECT_NE(plan("SELECT COUNT(*) FROM arrears_case WHERE locataire_id = 1 AND mois = '2025-03' AND status = 'open'")
                .find("idx_arrears_case_loc_mois"),
            std::string::npos);
  EXPECT_NE(plan("SELECT COUNT(*) FROM reminder_event WHERE arrears_case_id = 1 AND step_no = 2")
                .find("idx_reminder_event_case_step"),
            std::string::npos);
}

}  // namespace
}  // namespace fw::test
