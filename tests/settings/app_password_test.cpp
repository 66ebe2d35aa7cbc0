// The application password: bcrypt storage, the lock-out rule with its audit
// entries, the back end's lock, and the default folders.

#include <gtest/gtest.h>

#include "commands/configuration.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

// A fixed time in seconds, passed as the present moment. Locks and delays are tested by adding to
// it, without waiting.
constexpr std::int64_t kT0 = 1'750'000'000;

class SettingsAppPasswordTest : public AppFixture {
 protected:
  void set_password(const std::string& password) { ok("save_app_password", {{"password", password}}); }
  // The reply is turned into JSON to be compared whole with status(). An error is recorded as a
  // failure and gives a null value, which equals no status.
  Json verify(const std::string& password, std::int64_t now) {
    auto status = verify_app_password_at(*state, password, now);
    EXPECT_TRUE(status.has_value()) << status.error();
    return status ? to_json_value(*status) : Json();
  }
  // Reads the lock without trying a password. It adds nothing to the journal, but it can remove
  // counters that have expired.
  Json guard(std::int64_t now) {
    auto status = get_app_password_guard_status_at(*state, now);
    EXPECT_TRUE(status.has_value()) << status.error();
    return status ? to_json_value(*status) : Json();
  }
  static Json status(bool success, bool blocked, std::int64_t remaining, std::int64_t seconds) {
    return {{"success", success},
            {"blocked", blocked},
            {"remaining_attempts", remaining},
            {"blocked_seconds_remaining", seconds}};
  }
  // The security journal as "ACTION details" lines, oldest first.
  std::vector<std::string> journal() {
    return db()
        .query_all<std::string>(
            "SELECT action || ' ' || details FROM audit_log WHERE entity_type = 'security' "
            "AND entity_id IS NULL AND entity_label = 'app_unlock' ORDER BY id")
        .value_or(std::vector<std::string>{});
  }
  // Counts the stored rows of the lock-out rule, such as the number of failures, the time of the
  // last one and the end of the lock. The hash shares their prefix and is left out.
  std::int64_t counters() { return count("app_config WHERE key LIKE 'app_password_%' AND key <> 'app_password_hash'"); }
};

TEST_F(SettingsAppPasswordTest, WithoutPasswordNothingIsLockedOrJournaled) {
  EXPECT_EQ(ok("is_app_password_enabled"), false);
  // With no password set, an attempt does not succeed, yet it is not counted as a failure either:
  // the two attempts remain.
  EXPECT_EQ(ok("verify_app_password", {{"password", "anything"}}), status(false, false, 2, 0));
  EXPECT_EQ(ok("get_app_password_guard_status"), status(false, false, 2, 0));
  EXPECT_EQ(ok("list_owners").size(), 1u);
  EXPECT_TRUE(journal().empty());
  EXPECT_EQ(counters(), 0);
}

TEST_F(SettingsAppPasswordTest, PasswordIsStoredAsBcryptAndBlanksArePartOfIt) {
  set_password(" pw ");
  const auto hash = stored("app_password_hash").value_or("");
  // A bcrypt text is 60 characters: 7 for "$2b$10$", 22 for the salt and 31 for the digest.
  EXPECT_EQ(hash.size(), 60u);
  EXPECT_TRUE(hash.starts_with("$2b$10$")) << hash;
  EXPECT_EQ(snapshot().find(" pw "), std::string::npos);
  EXPECT_EQ(ok("is_app_password_enabled"), true);

  // Blanks are not trimmed, so "pw" is another password than " pw ". This failure is then cleared
  // by the success that follows.
  EXPECT_EQ(verify("pw", kT0)["success"], false);
  EXPECT_EQ(verify(" pw ", kT0), status(true, false, 2, 0));

  // The same password saved again gets a new salt.
  set_password(" pw ");
  EXPECT_NE(stored("app_password_hash"), hash);

  // A blank password removes the protection and every counter.
  verify("wrong", kT0);
  EXPECT_GT(counters(), 0);
  // Blanks around a password belong to it, but a password made of nothing else means none.
  set_password(" \t ");
  EXPECT_FALSE(stored("app_password_hash"));
  EXPECT_EQ(counters(), 0);
  EXPECT_EQ(ok("is_app_password_enabled"), false);
}

TEST_F(SettingsAppPasswordTest, PasswordWithANulIsRefusedAndChangesNothing) {
  set_password("abc");
  const std::string before = snapshot();
  // The length is given because a string built from the literal alone would end at the NUL.
  const std::string with_nul("abc\0def", 7);
  EXPECT_EQ(err("save_app_password", {{"password", with_nul}}), std::string(kPasswordHasNul));
  // Bcrypt works on C strings and stops at the first NUL, so without the refusal this text would
  // pass for the stored "abc".
  EXPECT_EQ(err("verify_app_password", {{"password", std::string("abc\0", 4)}}), std::string(kPasswordHasNul));
  EXPECT_EQ(snapshot(), before);
}

TEST_F(SettingsAppPasswordTest, LockOutLengthsDoubleUpToTwelveHours) {
  // The first length is for the third failure, then each one doubles: failure n locks for 10 x
  // 2^(n-3) seconds. The 15th gives 40960; the 16th would give 81920 and is held at 43200.
  const std::vector<std::int64_t> want = {10,    20,    40,    80,     160,    320,    640,
                                          1'280, 2'560, 5'120, 10'240, 20'480, 40'960, 43'200};
  for (std::size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(i + 3);
    EXPECT_EQ(lockout_seconds(static_cast<std::int64_t>(i) + 3), want[i]);
  }
  EXPECT_EQ(lockout_seconds(100), 43'200);
  // The largest count must reach the limit too, without the doubling overflowing.
  EXPECT_EQ(lockout_seconds(std::numeric_limits<std::int64_t>::max()), 43'200);
}

TEST_F(SettingsAppPasswordTest, FailFailLockThenBlockedThenLongerLockThenSuccessResets) {
  set_password("right");
  // Two failures are free and the third one locks, so the attempts left go 1, 0, then blocked.
  EXPECT_EQ(verify("a", kT0), status(false, false, 1, 0));
  EXPECT_EQ(verify("b", kT0 + 1), status(false, false, 0, 0));
  EXPECT_EQ(verify("c", kT0 + 2), status(false, true, 0, 10));
  // The lock runs from the failure that caused it: kT0 + 2 plus 10 seconds.
  EXPECT_EQ(stored("app_password_locked_until"), std::to_string(kT0 + 12));

  // During the lock even the right password is not checked.
  EXPECT_EQ(verify("right", kT0 + 7), status(false, true, 0, 5));
  EXPECT_EQ(guard(kT0 + 7), status(false, true, 0, 5));
  EXPECT_EQ(stored("app_password_locked_until"), std::to_string(kT0 + 12));
  EXPECT_EQ(stored("app_password_fail_count"), "3");

  // Once it is over, the next failure locks for twice as long.
  EXPECT_EQ(guard(kT0 + 12), status(false, false, 0, 0));
  EXPECT_EQ(verify("d", kT0 + 12), status(false, true, 0, 20));

  // One line for each attempt with a password. The two guard() calls in between left none.
  EXPECT_EQ(journal(), (std::vector<std::string>{
                           "AUTH_FAIL fail_count=1,remaining_before_lock=1",
                           "AUTH_FAIL fail_count=2,remaining_before_lock=0",
                           "AUTH_LOCKOUT fail_count=3,lock_seconds=10",
                           "AUTH_BLOCKED blocked_seconds_remaining=5",
                           "AUTH_LOCKOUT fail_count=4,lock_seconds=20",
                       }));

  // The second lock began at kT0 + 12 for 20 seconds, so this is the first moment at which the
  // password is checked again.
  EXPECT_EQ(verify("right", kT0 + 32), status(true, false, 2, 0));
  EXPECT_EQ(journal().back(), "AUTH_SUCCESS after_fail_count=4");
  EXPECT_EQ(counters(), 0);
  EXPECT_TRUE(state->unlocked);

  // A success without earlier failures writes nothing.
  const auto entries = journal().size();
  EXPECT_EQ(verify("right", kT0 + 33), status(true, false, 2, 0));
  EXPECT_EQ(journal().size(), entries);
}

TEST_F(SettingsAppPasswordTest, SixteenthAndLaterFailuresLockForTwelveHours) {
  set_password("right");
  std::int64_t now = kT0;
  Json last;
  for (int n = 1; n <= 17; ++n) {
    last = verify("wrong", now);
    // Moves to the exact end of each lock, so that every attempt is counted and none is blocked.
    // The longest wait is half a day, too short for the failures to be forgotten.
    now += last["blocked_seconds_remaining"].get<std::int64_t>();
  }
  EXPECT_EQ(last, status(false, true, 0, 43'200));
  EXPECT_EQ(stored("app_password_fail_count"), "17");
  EXPECT_EQ(journal().back(), "AUTH_LOCKOUT fail_count=17,lock_seconds=43200");
}

TEST_F(SettingsAppPasswordTest, FailuresAreForgottenADayAfterTheLastOne) {
  set_password("right");
  verify("a", kT0);
  verify("b", kT0 + 100);
  // The day runs from the last failure, at kT0 + 100, not from the first. One second before its
  // end both failures still count.
  EXPECT_EQ(guard(kT0 + 100 + 86'399), status(false, false, 0, 0));
  EXPECT_EQ(counters(), 2);
  // Reading the status is enough to delete the expired counters.
  EXPECT_EQ(guard(kT0 + 100 + 86'400), status(false, false, 2, 0));
  EXPECT_EQ(counters(), 0);

  // After a lock too: the next attempt starts counting from one.
  verify("a", kT0);
  verify("b", kT0);
  verify("c", kT0);
  // The lock ended long ago and the three failures have expired, so this one counts as the first
  // and does not lock.
  EXPECT_EQ(verify("d", kT0 + 86'400), status(false, false, 1, 0));
  EXPECT_EQ(stored("app_password_fail_count"), "1");
}

TEST_F(SettingsAppPasswordTest, UnreadableCountersCountAsNoFailure) {
  set_password("right");
  struct Case {
    std::string count;
    std::optional<std::string> last_fail;
    std::int64_t remaining;
  };
  // A count is used only if it is a positive number with a positive time of last failure;
  // otherwise both attempts are available. A time in the future does not count as expired, so
  // setting the clock back does not clear the failures.
  const std::vector<Case> cases = {
      {"abc", std::to_string(kT0), 2},       // not a number
      {"-4", std::to_string(kT0), 2},        // not above 0
      {"2", std::nullopt, 2},                // no time of the last failure
      {"2", "0", 2},                         // a time that is not positive
      {"2", std::to_string(kT0 + 5000), 0},  // stamped in the future: still counts
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Clears what the previous case stored but keeps the hash, without which there would be no
    // password to guard.
    ASSERT_TRUE(db().exec("DELETE FROM app_config WHERE key LIKE 'app_password_%' AND key <> 'app_password_hash'"));
    ASSERT_TRUE(db().exec("INSERT INTO app_config (key, value) VALUES ('app_password_fail_count', ?1)", c.count));
    if (c.last_fail) {
      ASSERT_TRUE(
          db().exec("INSERT INTO app_config (key, value) VALUES ('app_password_last_fail_at', ?1)", *c.last_fail));
    }
    EXPECT_EQ(guard(kT0)["remaining_attempts"], c.remaining);
  }
}

TEST_F(SettingsAppPasswordTest, AStoredHashBcryptCannotReadIsAnErrorAndCountsNothing) {
  ASSERT_TRUE(db().exec("INSERT INTO app_config (key, value) VALUES ('app_password_hash', 'plain')"));
  // With the application unlocked, the error can only come from the hash.
  state->unlocked = true;
  EXPECT_FALSE(err("verify_app_password", {{"password", "plain"}}).empty());
  ASSERT_TRUE(db().exec("UPDATE app_config SET value = 'ab01234567890' WHERE key = 'app_password_hash'"));
  EXPECT_FALSE(err("verify_app_password", {{"password", "x"}}).empty());
  // A hash that cannot be read says nothing about the password typed, so it must not lead towards
  // a lock.
  EXPECT_EQ(counters(), 0);
}

TEST_F(SettingsAppPasswordTest, TheBackEndRefusesEveryOtherCommandUntilVerified) {
  set_password("right");
  // Setting a password does not lock out the session that set it.
  EXPECT_TRUE(state->unlocked);
  EXPECT_EQ(ok("list_owners").size(), 1u);

  state->unlocked = false;  // as at the next start
  const std::string before = snapshot();
  // The list holds reads and writes alike. Saving a blank password matters most: it would remove
  // the protection without the password being known.
  for (const auto& [command, args] :
       std::vector<std::pair<std::string, Json>>{{"list_owners", Json::object()},
                                                 {"get_bailleur", Json::object()},
                                                 {"get_smtp_config", Json::object()},
                                                 {"save_app_password", {{"password", ""}}},
                                                 {"save_document_storage_path", {{"path", "/tmp"}}},
                                                 {"create_database_backup", Json::object()}}) {
    SCOPED_TRACE(command);
    EXPECT_EQ(err(command, args), "Application verrouillée.");
  }
  EXPECT_EQ(snapshot(), before);
  // The commands that the unlock screen relies on still answer while the application is locked.
  EXPECT_EQ(ok("get_app_version"), "1.0.0");
  EXPECT_EQ(ok("is_app_password_enabled"), true);
  EXPECT_EQ(ok("get_app_password_guard_status")["blocked"], false);

  EXPECT_EQ(ok("verify_app_password", {{"password", "wrong"}})["success"], false);
  EXPECT_EQ(err("list_owners"), "Application verrouillée.");
  EXPECT_EQ(ok("verify_app_password", {{"password", "right"}})["success"], true);
  EXPECT_EQ(ok("list_owners").size(), 1u);
}

class SettingsUiPathsTest : public AppFixture {};

TEST_F(SettingsUiPathsTest, FoldersAreStoredTrimmedAndBlankOnesRemoved) {
  EXPECT_EQ(ok("get_ui_paths_config").dump(), R"({"backup_dir":null,"report_dir":null})");
  // Only the blanks around a path are removed; the one inside the folder name stays.
  ok("save_ui_paths_config", {{"backupDir", "  /srv/sauvegardes fenwara "}, {"reportDir", "/srv/rapports"}});
  EXPECT_EQ(ok("get_ui_paths_config").dump(),
            R"({"backup_dir":"/srv/sauvegardes fenwara","report_dir":"/srv/rapports"})");

  // A no-break space counts as blank, and a folder left out of the call is removed like a blank
  // one. Both rows are deleted, not stored empty.
  ok("save_ui_paths_config", {{"backupDir", " \u00a0"}});
  EXPECT_EQ(ok("get_ui_paths_config").dump(), R"({"backup_dir":null,"report_dir":null})");
  EXPECT_EQ(count("app_config WHERE key IN ('backup_target_dir', 'report_export_dir')"), 0);
}

}  // namespace
}  // namespace fw::test
