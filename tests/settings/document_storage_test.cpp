// The documents folder setting and the folder in effect.

#include <gtest/gtest.h>

#include <fstream>

#include "support/test_support.hpp"

namespace fw::test {
namespace {

// These tests follow one setting, the documents folder, from the text that is saved to the
// directory the program really uses. get_document_storage_path answers the choice alone, null when
// there is none, while get_effective_document_storage_path falls back to the default and creates
// the chosen folder on disk. The tests check both answers against the app_config row, the file
// system and the documents_folder_used table.
class SettingsDocumentStorageTest : public AppFixture {};

TEST_F(SettingsDocumentStorageTest, SavedFolderIsTrimmedAndCreatedWhenFirstUsed) {
  EXPECT_TRUE(ok("get_document_storage_path").is_null());
  EXPECT_EQ(ok("get_effective_document_storage_path"), documents.string());

  // Two missing levels and a space in the name: the first use has to create the parent as well.
  const auto chosen = dir / "Mes documents/Fenwara";
  ok("save_document_storage_path", {{"path", "  " + chosen.string() + "\t"}});
  EXPECT_EQ(scalar<std::string>("SELECT value FROM app_config WHERE key = 'documents_base_dir'"), chosen.string());
  EXPECT_EQ(ok("get_document_storage_path"), chosen.string());
  EXPECT_FALSE(std::filesystem::exists(chosen));  // saving does not create it
  EXPECT_EQ(ok("get_effective_document_storage_path"), chosen.string());
  EXPECT_TRUE(std::filesystem::is_directory(chosen));
}

TEST_F(SettingsDocumentStorageTest, NoChoiceStoresAnEmptyTextAndFallsBackToTheDefault) {
  // The four ways to say no choice: key absent, null, empty, and blanks only. The last includes a
  // no-break space, so trimming must go beyond ASCII blanks.
  for (const Json& args : {Json::object(), Json{{"path", nullptr}}, Json{{"path", ""}}, Json{{"path", " \u00a0 "}}}) {
    SCOPED_TRACE(args.dump());
    // A real folder is saved first on each pass; otherwise the empty value left by the previous
    // pass would satisfy the checks.
    ok("save_document_storage_path", {{"path", (dir / "elsewhere").string()}});
    ok("save_document_storage_path", args);
    EXPECT_EQ(scalar<std::string>("SELECT value FROM app_config WHERE key = 'documents_base_dir'"), "");
    EXPECT_TRUE(ok("get_document_storage_path").is_null());
    EXPECT_EQ(ok("get_effective_document_storage_path"), documents.string());
  }
}

// Every folder in effect joins the folders in use once: the default one from
// the start, a chosen one when saved, one named by hand at its first use.
TEST_F(SettingsDocumentStorageTest, EachFolderInEffectIsRecordedOnce) {
  // Ordered by rowid so that the list compares in order of insertion. A failed query throws from
  // value() and fails the test.
  auto recorded = [this] {
    return db().query_all<std::string>("SELECT path FROM documents_folder_used ORDER BY rowid").value();
  };
  EXPECT_EQ(recorded(), std::vector<std::string>{documents.string()});
  const auto chosen = dir / "Mes documents";
  ok("save_document_storage_path", {{"path", " " + chosen.string()}});
  ok("save_document_storage_path", {{"path", nullptr}});
  ok("save_document_storage_path", {{"path", chosen.string()}});
  // By now the folder has been saved twice, once with blanks, and used once, yet it must appear a
  // single time.
  ok("get_effective_document_storage_path");
  EXPECT_EQ(recorded(), (std::vector<std::string>{documents.string(), chosen.string()}));

  const auto by_hand = dir / "Saisi à la main";
  store("documents_base_dir", by_hand.string());
  // Writing the setting directly records nothing; the third entry appears only with the call that
  // follows.
  EXPECT_EQ(recorded().size(), 2u);
  EXPECT_EQ(ok("get_effective_document_storage_path"), by_hand.string());
  EXPECT_EQ(recorded(), (std::vector<std::string>{documents.string(), chosen.string(), by_hand.string()}));
}

TEST_F(SettingsDocumentStorageTest, RelativeFolderIsRefused) {
  ok("save_document_storage_path", {{"path", (dir / "kept").string()}});
  const std::string before = snapshot();
  for (const char* path : {"Documents", "./docs", "../up"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(err("save_document_storage_path", {{"path", path}}),
              "Le dossier des documents doit être un chemin absolu.");
  }
  EXPECT_EQ(snapshot(), before);
}

TEST_F(SettingsDocumentStorageTest, AFolderThatCannotBeCreatedIsAnError) {
  // A regular file stands where a parent folder is needed, so creating the subfolder fails
  // whatever rights the test runs with.
  const auto file = dir / "a-file";
  std::ofstream(file) << "x";
  ok("save_document_storage_path", {{"path", (file / "sub").string()}});
  // Only the presence of a message is checked, since its wording is not fixed here.
  EXPECT_FALSE(err("get_effective_document_storage_path").empty());
  // The setting stays until another is saved.
  EXPECT_EQ(ok("get_document_storage_path"), (file / "sub").string());
}

}  // namespace
}  // namespace fw::test
