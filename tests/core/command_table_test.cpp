// The command table: one row per name, a name registered twice refused.

#include "lib/command_table.hpp"

#include <gtest/gtest.h>

#include <set>

namespace fw::test {
namespace {

// Checks that the first row under a name stays when a second one arrives, by both ways in: insert
// hands the refusal back as an error, while add_stateless ends the process. The last test looks
// for duplicates in the table the program really uses.
Result<std::string> echo(std::string text) { return text; }
Result<std::int64_t> other() { return 7; }

TEST(CommandTableTest, ANameRegisteredTwiceIsRefused) {
  CommandTable table;
  table.add_stateless("echo", &echo, {"text"});
  const CommandRow* first = table.find("echo");
  ASSERT_NE(first, nullptr);

  // This wrapper answers 1 where echo answers the quoted text, so a replaced row would show in the
  // call below.
  CommandRow again{"echo", false, [](AppState*, const Json&, std::string_view) -> CommandResult { return "1"; }};
  auto refused = table.insert(std::move(again));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "command `echo` registered twice");
  // The first row stays, unchanged.
  EXPECT_EQ(table.find("echo"), first);
  // A null state will do, because the row was added as stateless.
  EXPECT_EQ(first->wrapper(nullptr, Json{{"text", "bonjour"}}, "echo").value(), "\"bonjour\"");
  EXPECT_EQ(table.names(), std::vector<std::string>{"echo"});

  ASSERT_TRUE(table.insert(
      CommandRow{"other", false, [](AppState*, const Json&, std::string_view) -> CommandResult { return "7"; }}));
  EXPECT_EQ(table.names(), (std::vector<std::string>{"echo", "other"}));
  EXPECT_EQ(table.find("Echo"), nullptr);
}

TEST(CommandTableTest, AddingANameTwiceStopsTheStartUp) {
  // The child process runs the test binary again instead of continuing from a bare fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CommandTable table;
        table.add_stateless("echo", &echo, {"text"});
        table.add_stateless("echo", &other);
      },
      "");
}

TEST(CommandTableTest, TheProgramTableHasEveryNameOnce) {
  const auto names = command_table().names();
  EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
  // An empty table would pass the comparison above, 0 being equal to 0.
  EXPECT_GT(names.size(), 50u);
}

}  // namespace
}  // namespace fw::test
