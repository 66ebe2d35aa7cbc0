// The start-up assistant's stored progress and the log of update checks.

#include <gtest/gtest.h>

#include <string>

#include "support/test_support.hpp"

namespace fw::test {
namespace {

using OnboardingTest = AppFixture;

// The whole-object comparison with the second answer covers id and updated_at too, so it would
// fail if a read touched the row again or replaced it. The row count then rules out a second row
// that the read merely did not show.
TEST_F(OnboardingTest, FirstReadCreatesTheRowAndLaterReadsAnswerTheSameOne) {
  const auto first = ok("get_onboarding_state");
  EXPECT_EQ(first["user_key"], "local_user");
  EXPECT_EQ(first["status"], "not_started");
  EXPECT_EQ(first["current_step"], "welcome");
  EXPECT_EQ(first["completed_steps"], 0);
  EXPECT_EQ(first["total_steps"], 7);
  // The database's own time, as stored, on the first call too.
  EXPECT_EQ(first["updated_at"], scalar<std::string>("SELECT updated_at FROM onboarding_session"));
  // The order counts as well: the vectors are compared element by element, so a moved, missing or
  // extra key fails. This works because the JSON object keeps its keys in the order they were
  // added.
  const auto keys = std::vector<std::string>{"id",          "user_key",  "status", "current_step", "completed_steps",
                                             "total_steps", "updated_at"};
  std::vector<std::string> got;
  for (const auto& [key, value] : first.items()) got.push_back(key);
  EXPECT_EQ(got, keys);

  const auto second = ok("get_onboarding_state");
  EXPECT_EQ(second, first);
  EXPECT_EQ(count("onboarding_session"), 1);
}

TEST_F(OnboardingTest, SaveBeforeAnyReadCreatesTheRowWithItsAuditEntry) {
  EXPECT_TRUE(ok("save_onboarding_state", {{"currentStep", "smtp"}, {"completedSteps", 2}, {"status", "in_progress"}})
                  .is_null());
  const auto state = ok("get_onboarding_state");
  EXPECT_EQ(state["current_step"], "smtp");
  EXPECT_EQ(state["completed_steps"], 2);
  EXPECT_EQ(state["status"], "in_progress");
  EXPECT_EQ(state["total_steps"], 7);
  // The text goes after FROM, so a table name can bring its own WHERE clause. One entry is
  // expected although a read came after the save: reading adds nothing to the log.
  EXPECT_EQ(count("audit_log WHERE action = 'UPDATE' AND entity_type = 'onboarding' AND entity_id IS NULL "
                  "AND entity_label = 'Onboarding' AND details = ''"),
            1);

  // Stored unchecked, as the page sends them; the same row is updated.
  ok("save_onboarding_state", {{"currentStep", "bail"}, {"completedSteps", 7}, {"status", "completed"}});
  const auto done = ok("get_onboarding_state");
  // An equal id shows that the second save changed the existing row instead of deleting and
  // inserting one.
  EXPECT_EQ(done["id"], state["id"]);
  EXPECT_EQ(done["current_step"], "bail");
  EXPECT_EQ(done["completed_steps"], 7);
  EXPECT_EQ(done["status"], "completed");
  EXPECT_EQ(count("onboarding_session"), 1);
  EXPECT_EQ(count("audit_log WHERE entity_type = 'onboarding'"), 2);
}

TEST_F(OnboardingTest, MissingArgumentsAreRefusedAndChangeNothing) {
  // The row is created first, so that a partly applied save would have something to change and the
  // snapshots would differ. The save below lacks completedSteps.
  ok("get_onboarding_state");
  const auto before = snapshot();
  EXPECT_FALSE(err("save_onboarding_state", {{"currentStep", "bail"}, {"status", "completed"}}).empty());
  EXPECT_EQ(snapshot(), before);
}

using UpdateLogTest = AppFixture;

TEST_F(UpdateLogTest, ListsTheFiftyNewestChecksAndKeepsTheOlderOnes) {
  // 51 checks are one more than the list holds, so exactly the oldest, 1.0.1, drops out of the
  // answer: it runs from 1.0.51 down to 1.0.2.
  for (int n = 1; n <= 51; ++n) {
    ok("record_update_check", {{"fromVersion", "1.0.0"},
                               {"toVersion", "1.0." + std::to_string(n)},
                               {"status", n % 2 ? "available" : "up_to_date"}});
  }
  const auto events = ok("list_update_events");
  ASSERT_EQ(events.size(), 50u);
  EXPECT_EQ(events.front()["to_version"], "1.0.51");
  EXPECT_EQ(events.back()["to_version"], "1.0.2");
  // The ids must fall strictly, because checks recorded within one second share the same
  // checked_at and could not show the order.
  for (std::size_t i = 1; i < events.size(); ++i) EXPECT_GT(events[i - 1]["id"], events[i]["id"]);
  EXPECT_EQ(events.front()["from_version"], "1.0.0");
  // The newest check has n = 51, which is odd, hence "available".
  EXPECT_EQ(events.front()["status"], "available");
  EXPECT_TRUE(events.front()["applied_at"].is_null());
  EXPECT_TRUE(events.front()["error"].is_null());
  // 19 characters is the length of a date and time to the second, as in "2025-03-01 12:00:00".
  EXPECT_EQ(events.front()["checked_at"].get<std::string>().size(), 19u);
  EXPECT_EQ(count("app_update_event"), 51);
  EXPECT_EQ(count("app_update_event WHERE to_version = '1.0.1'"), 1);
}

TEST_F(UpdateLogTest, RecordsTheTextsAsGiven) {
  // The quote, semicolon and dashes would end or cut short an SQL statement built by joining
  // texts. Reading them back unchanged shows they were handled as a value.
  ok("record_update_check", {{"fromVersion", "inconnue"}, {"toVersion", "v2 ' ; --"}, {"status", "error"}});
  const auto events = ok("list_update_events");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0]["from_version"], "inconnue");
  EXPECT_EQ(events[0]["to_version"], "v2 ' ; --");
  EXPECT_EQ(events[0]["status"], "error");
  EXPECT_EQ(ok("list_update_events").size(), 1u);
}

}  // namespace
}  // namespace fw::test
