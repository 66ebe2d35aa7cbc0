// The backup commands: their settings, the manual copy and its pruning.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <fstream>
#include <set>

#include "commands/backup.hpp"
#include "services/backup.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

class SettingsBackupTest : public AppFixture {
 protected:
  // A set, because the order in which a folder is listed is not fixed. Subfolders and links are
  // included, not only files.
  std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
};

TEST_F(SettingsBackupTest, StoredSettingsAreReadWithTheirDefaults) {
  EXPECT_EQ(ok("get_backup_settings").dump(), R"({"auto_enabled":false,"retention_count":10})");
  struct Case {
    std::string text;
    bool on;
  };
  // Only "1" and "true", in any case, switch it on. Blanks are not trimmed, so " 1" is off.
  for (const auto& c : std::vector<Case>{{"1", true},
                                         {"true", true},
                                         {"TRUE", true},
                                         {"tRuE", true},
                                         {"0", false},
                                         {"yes", false},
                                         {"on", false},
                                         {" 1", false},
                                         {"1 ", false},
                                         {"", false},
                                         {"truee", false}}) {
    SCOPED_TRACE(c.text);
    store("backup_auto_enabled", c.text);
    EXPECT_EQ(ok("get_backup_settings")["auto_enabled"], c.on);
  }
  struct Count {
    std::string text;
    std::int64_t want;
  };
  // A plus sign and leading zeros are read. Zero, negative numbers, blanks and a number too large
  // for 64 bits all give the default of 10.
  for (const auto& c : std::vector<Count>{{"3", 3},
                                          {"+4", 4},
                                          {"007", 7},
                                          {"0", 10},
                                          {"-3", 10},
                                          {"abc", 10},
                                          {" 3", 10},
                                          {"3 ", 10},
                                          {"", 10},
                                          {"99999999999999999999", 10}}) {
    SCOPED_TRACE(c.text);
    store("backup_retention_count", c.text);
    EXPECT_EQ(ok("get_backup_settings")["retention_count"], c.want);
  }
}

TEST_F(SettingsBackupTest, SavedSettingsRoundTripWithACountOfAtLeastOne) {
  struct Case {
    bool on;
    std::int64_t count;
    std::string stored_on;
    std::string stored_count;
  };
  // Saving raises a count below 1 to 1, whereas a "0" found in the table is read as 10: the
  // smallest count that can be saved keeps one copy.
  for (const auto& c : std::vector<Case>{{true, 12, "1", "12"}, {false, 0, "0", "1"}, {true, -5, "1", "1"}}) {
    SCOPED_TRACE(c.count);
    ok("save_backup_settings", {{"settings", {{"auto_enabled", c.on}, {"retention_count", c.count}}}});
    EXPECT_EQ(scalar<std::string>("SELECT value FROM app_config WHERE key = 'backup_auto_enabled'"), c.stored_on);
    EXPECT_EQ(scalar<std::string>("SELECT value FROM app_config WHERE key = 'backup_retention_count'"), c.stored_count);
    EXPECT_EQ(ok("get_backup_settings")["auto_enabled"], c.on);
  }
  // The settings are also accepted as a list, in the order of the fields.
  ok("save_backup_settings", {{"settings", Json::array({true, 4})}});
  EXPECT_EQ(ok("get_backup_settings").dump(), R"({"auto_enabled":true,"retention_count":4})");

  const std::string before = snapshot();
  EXPECT_EQ(err("save_backup_settings", {{"settings", {{"auto_enabled", true}}}}),
            "invalid args `settings` for command `save_backup_settings`: missing field `retention_count`");
  // A missing field refuses the whole call: the auto_enabled that was given is not saved either.
  EXPECT_EQ(snapshot(), before);
}

TEST_F(SettingsBackupTest, AFailedSaveKeepsBothSettings) {
  ok("save_backup_settings", {{"settings", {{"auto_enabled", false}, {"retention_count", 3}}}});
  // The count already has a row from the first save, but saving goes through an INSERT, so the
  // trigger still fires.
  ASSERT_TRUE(
      db().exec("CREATE TRIGGER refuse_count BEFORE INSERT ON app_config WHEN NEW.key = 'backup_retention_count' "
                "BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
  const std::string before = snapshot();
  // Both values differ from the stored ones, so a save that kept only one of them would show in
  // the snapshot.
  EXPECT_EQ(err("save_backup_settings", {{"settings", {{"auto_enabled", true}, {"retention_count", 8}}}}), "disk full");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(SettingsBackupTest, ManualCopyGoesToTheDefaultFolderPrivateAndComplete) {
  // No folder, a null one and a blank one all mean the default folder.
  for (const Json& args : {Json::object(), Json{{"targetDir", nullptr}}, Json{{"targetDir", "  "}}}) {
    SCOPED_TRACE(args.dump());
    // The command has to create the folder again, and the listing below sees only this round's
    // copy.
    fs::remove_all(documents / "backups");
    const fs::path copy = ok("create_database_backup", args).get<std::string>();
    EXPECT_EQ(copy.parent_path(), documents / "backups");
    EXPECT_TRUE(is_backup_file(copy.filename().string())) << copy;
    const auto mode = file_mode(copy);
    ASSERT_TRUE(mode.has_value());
    // The copy holds everything the database does, so only its owner may read or write it.
    EXPECT_EQ(*mode, 0600u);
    auto opened = Database::open(copy.string(), SQLITE_OPEN_READONLY);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->query_one<std::string>("PRAGMA integrity_check").value(), "ok");
    // Only the copy is left in the folder: no temporary file.
    EXPECT_EQ(names_in(documents / "backups"), std::set<std::string>{copy.filename().string()});
  }
}

TEST_F(SettingsBackupTest, ACopyRemovesOnlyTheTemporaryCopiesThatNoProgramIsWriting) {
  const fs::path folder = dir / "copies";
  // A folder bearing a temporary name is not a copy and must stay.
  fs::create_directories(folder / ".fenwara_backup_20240104_120000.0123456789abcdef.tmp");  // a folder
  // The full form is a leading dot, the backup name with its date and time, 16 lowercase
  // hexadecimal digits and ".tmp". The date is not compared with today: the 2099 file goes too.
  const std::vector<std::string> abandoned = {".fenwara_backup_20240101_120000.0123456789abcdef.tmp",
                                              ".fenwara_backup_20991231_235959.fedcba9876543210.tmp"};
  // Most of these miss the form by one detail: something after ".tmp", no hexadecimal part, a date
  // of seven digits, capitals, no leading dot. The last one is a finished backup, kept by the
  // default count of 10.
  const std::vector<std::string> kept = {".fenwara_backup_20240101_120000.0123456789abcdef.tmp.keep",
                                         ".fenwara_backup_20240101_120000.tmp",
                                         ".fenwara_backup_2024010_120000.0123456789abcdef.tmp",
                                         ".fenwara_backup_20240101_120000.0123456789ABCDEF.tmp",
                                         "fenwara_backup_20240101_120000.0123456789abcdef.tmp",
                                         "notes.tmp",
                                         "fenwara_backup_20240101_120000.db"};
  for (const auto& name : abandoned) std::ofstream(folder / name) << std::string(4096, 'x');
  for (const auto& name : kept) std::ofstream(folder / name) << "garder";
  // A link under a temporary name is not followed, nor is its target removed.
  std::ofstream(dir / "outside.db") << "ailleurs";
  fs::create_symlink(dir / "outside.db", folder / ".fenwara_backup_20240102_120000.0123456789abcdef.tmp");
  // A copy that another live program is writing keeps its lock and its file.
  const std::string live = ".fenwara_backup_20240103_120000.00000000ffffffff.tmp";
  const int writer = ::open((folder / live).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(writer, 0);
  // The lock belongs to this opening of the file, so the cleanup finds it taken even though it
  // runs in the same process.
  ASSERT_EQ(::flock(writer, LOCK_EX | LOCK_NB), 0);

  const fs::path copy = ok("create_database_backup", {{"targetDir", folder.string()}}).get<std::string>();
  std::set<std::string> want(kept.begin(), kept.end());
  // Besides the names that do not match, the new copy, the locked file, the folder and the link
  // remain.
  want.insert({copy.filename().string(), live, ".fenwara_backup_20240104_120000.0123456789abcdef.tmp",
               ".fenwara_backup_20240102_120000.0123456789abcdef.tmp"});
  EXPECT_EQ(names_in(folder), want);
  EXPECT_EQ(read_file(dir / "outside.db"), "ailleurs");

  // Once its writer is gone, it is left over like the others.
  ::close(writer);
  // Closing the descriptor released the lock. The cleanup is called directly, without making
  // another copy.
  remove_abandoned_backup_files(folder);
  EXPECT_FALSE(fs::exists(folder / live));
}

TEST_F(SettingsBackupTest, ManualCopyPrunesOnlyTheFolderItWroteTo) {
  store("backup_retention_count", "2");
  const fs::path chosen = dir / "chosen";
  fs::create_directories(chosen);
  fs::create_directories(documents / "backups");
  for (const char* name : {"fenwara_backup_20200101_000000.db", "fenwara_backup_20210101_000000.db",
                           "fenwara_backup_20220101_000000.db", "notes.txt"}) {
    std::ofstream(chosen / name) << "old";
    std::ofstream(documents / "backups" / name) << "old";
  }
  // The blanks around the path are trimmed before the folder is used.
  const fs::path copy = ok("create_database_backup", {{"targetDir", " " + chosen.string() + " "}}).get<std::string>();
  EXPECT_EQ(copy.parent_path(), chosen);
  // The new copy counts among the two to keep, so only the latest old one, of 2022, stays beside
  // it. The notes are not a backup and are neither counted nor removed.
  EXPECT_EQ(names_in(chosen),
            (std::set<std::string>{copy.filename().string(), "fenwara_backup_20220101_000000.db", "notes.txt"}));
  EXPECT_EQ(names_in(documents / "backups").size(), 4u);
}

TEST_F(SettingsBackupTest, RelativeTargetIsRefusedAndWritesNothing) {
  // A name taken from the test's own temporary folder, so that nothing already present in the
  // working folder can be mistaken for a copy written by the command.
  const std::string relative = "fenwara-relative-" + dir.path().filename().string();
  for (const std::string& target : std::vector<std::string>{relative, "./" + relative, " " + relative + " "}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(err("create_database_backup", {{"targetDir", target}}),
              "Le dossier de sauvegarde doit être un chemin absolu.");
  }
  EXPECT_FALSE(fs::exists(relative));
  // A refused path does not fall back to the default folder.
  EXPECT_FALSE(fs::exists(documents / "backups"));
}

}  // namespace
}  // namespace fw::test
