// The file and folder pickers as the page calls them.

#include "commands/pickers.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "support/test_support.hpp"

namespace fw::test {
namespace {

// Checks the file and folder picker commands by replacing the dialog with a function that answers
// a path or nothing. That function is shared state outside the fixture, and the tests install
// lambdas that may refer to their own local variables, so TearDown puts an empty backend back
// before the next test.
class PickerTest : public AppFixture {
 protected:
  void TearDown() override { shell::set_picker_backend({}); }
};

TEST_F(PickerTest, WithoutADialogEveryPickIsACancel) {
  // With no backend set, the answer is JSON null, the same as for a cancelled dialog.
  EXPECT_EQ(ok("select_file"), nullptr);
  EXPECT_EQ(ok("select_folder"), nullptr);
}

TEST_F(PickerTest, AnswersTheChosenPathOrNull) {
  std::vector<shell::PickerKind> asked;
  std::optional<std::string> answer;
  // `answer` is captured by reference, so each assignment below changes the next reply.
  shell::set_picker_backend([&](shell::PickerKind kind) {
    asked.push_back(kind);
    return answer;
  });

  answer = "/home/bailleur/Documents/relevé 2024.ofx";
  EXPECT_EQ(ok("select_file"), "/home/bailleur/Documents/relevé 2024.ofx");
  answer = "/home/bailleur/Sauvegardes";
  // An argument the command does not know is ignored.
  EXPECT_EQ(ok("select_folder", {{"ignored", true}}), "/home/bailleur/Sauvegardes");
  answer = std::nullopt;
  EXPECT_EQ(ok("select_file"), nullptr);
  EXPECT_EQ(ok("select_folder"), nullptr);
  EXPECT_EQ(asked, (std::vector<shell::PickerKind>{shell::PickerKind::File, shell::PickerKind::Folder,
                                                   shell::PickerKind::File, shell::PickerKind::Folder}));
}

TEST_F(PickerTest, NoDialogOpensWhileTheApplicationIsLocked) {
  int shown = 0;
  shell::set_picker_backend([&](shell::PickerKind) {
    ++shown;
    return std::optional<std::string>("/tmp/choisi");
  });
  store("app_password_hash", "$2b$12$abcdefghijklmnopqrstuu");
  state->unlocked = false;
  EXPECT_EQ(err("select_file"), "Application verrouillée.");
  EXPECT_EQ(err("select_folder"), "Application verrouillée.");
  // The counter shows that the lock stops the call before the dialog, not merely its answer.
  EXPECT_EQ(shown, 0);
  state->unlocked = true;
  EXPECT_EQ(ok("select_file"), "/tmp/choisi");
  EXPECT_EQ(shown, 1);
}

TEST_F(PickerTest, BytesThatAreNotUtf8ComeBackAsReplacementCharacters) {
  shell::set_picker_backend([](shell::PickerKind) { return std::optional<std::string>("/tmp/caf\xe9/\xff.pdf"); });
  auto result = call("select_file");
  ASSERT_TRUE(result.has_value()) << result.error();
  // Each invalid byte becomes one U+FFFD, while the valid characters around it stay.
  EXPECT_EQ(Json::parse(*result), "/tmp/caf\xef\xbf\xbd/\xef\xbf\xbd.pdf");
}

}  // namespace
}  // namespace fw::test
