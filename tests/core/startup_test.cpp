// Start-up of the real program: folders, the database, fatal stops and the
// automatic backup.

#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <set>

#include "commands/backup.hpp"
#include "lib/setup.hpp"
#include "support/process.hpp"
#include "support/test_support.hpp"
#include "util/dates.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Fixture for tests that, except for the last one, run the real binary as a child process and
// judge it by its output, its exit code and the files it leaves. Each test gets its own TempDir,
// and env() points the child's home, data and configuration folders into it.
class StartupTest : public ::testing::Test {
 protected:
  fs::path home() const { return dir.path() / "home"; }
  // The program's own folder below XDG_DATA_HOME. SetUp does not create it, so a test can take its
  // absence as proof that a run touched nothing, and a test that needs a file in it must create it
  // first.
  fs::path data() const { return dir.path() / "data/com.tolmerin.fenwara"; }

  // The data folder sits beside home and not under home/.local/share, so a program that ignored
  // XDG_DATA_HOME would fail the path checks.
  std::map<std::string, std::string> env() const {
    return {{"HOME", home().string()},
            {"XDG_DATA_HOME", (dir.path() / "data").string()},
            {"XDG_CONFIG_HOME", (home() / ".config").string()}};
  }

  // Writes the user-dirs.dirs file that names the desktop's Documents folder. A second call
  // replaces the file, which lets one test change the folder between starts; without a call there
  // is no such file.
  void configure_documents(const fs::path& documents) {
    fs::create_directories(home() / ".config");
    // The temporary stream closes at the end of the statement, so the text is on disk before a
    // child starts.
    std::ofstream(home() / ".config/user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"" << documents.string() << "\"\n";
  }

  // Starts --serve and waits for its address line; nullopt when it stopped first.
  std::optional<std::string> start(ChildProcess& child) { return child.read_line(20s); }

  void SetUp() override { fs::create_directories(home()); }

  TempDir dir;
};

TEST_F(StartupTest, FirstLaunchCreatesFoldersAndPrivateDatabase) {
  configure_documents(home() / "Docs");
  {
    // Port 0 asks the system for a free port, so the test needs no fixed one. The block ends this
    // child's lifetime before the second launch.
    ChildProcess child(fenwara_binary(), {"--serve", "--port", "0"}, env());
    auto line = start(child);
    ASSERT_TRUE(line) << child.error_output();
    EXPECT_TRUE(line->starts_with("Fenwara: http://127.0.0.1:")) << *line;
    EXPECT_NE(line->find("/?token="), std::string::npos);
    // The 6 is the length of "token=": from "/?token=ab12" this keeps "ab12", the rest of the
    // line.
    const auto token = line->substr(line->find("token=") + 6);
    EXPECT_GE(token.size(), 32u);
  }
  EXPECT_TRUE(fs::is_directory(home() / "Docs/Fenwara"));
  // Both modes shut out group and others: 0700 lets only the owner enter the folder, 0600 lets
  // only the owner read or write the database.
  EXPECT_EQ(file_mode(data()), 0700u);
  EXPECT_EQ(file_mode(data() / "fenwara.db"), 0600u);

  // A second launch reuses all three.
  ChildProcess again(fenwara_binary(), {"--serve", "--port", "0"}, env());
  EXPECT_TRUE(start(again)) << again.error_output();
}

// The default documents folder follows the desktop's Documents folder; each
// one in effect at a start is kept among the folders in use.
TEST_F(StartupTest, EachDocumentsFolderInEffectAtAStartIsRecorded) {
  // The third pass goes back to the first folder, to show that a folder seen before gets no second
  // row.
  for (const char* documents : {"Docs", "Documents", "Docs"}) {
    SCOPED_TRACE(documents);
    configure_documents(home() / documents);
    ChildProcess child(fenwara_binary(), {"--serve", "--port", "0"}, env());
    ASSERT_TRUE(start(child)) << child.error_output();
  }
  auto db = db::open_database(data() / "fenwara.db");
  ASSERT_TRUE(db) << db.error();
  // Three starts give two rows. Docs still comes first by rowid, so its row was kept at the third
  // start and not deleted and added again.
  EXPECT_EQ(db->query_all<std::string>("SELECT path FROM documents_folder_used ORDER BY rowid").value(),
            (std::vector<std::string>{(home() / "Docs/Fenwara").string(), (home() / "Documents/Fenwara").string()}));
}

// configure_documents is not called here, so the child finds no user-dirs.dirs and has to fall
// back on its data folder.
TEST_F(StartupTest, WithoutDocumentsFolderDocumentsGoUnderTheDataFolder) {
  ChildProcess child(fenwara_binary(), {"--serve", "--port", "0"}, env());
  ASSERT_TRUE(start(child)) << child.error_output();
  EXPECT_TRUE(fs::is_directory(data() / "Fenwara"));
}

TEST_F(StartupTest, AFileThatIsNotADatabaseStopsWithCode101AndIsLeftAlone) {
  fs::create_directories(data());
  const std::string garbage = "this is not an SQLite database, just some text that fills a page.............\n";
  std::ofstream(data() / "fenwara.db", std::ios::binary) << garbage;
  ChildProcess child(fenwara_binary(), {"--serve", "--port", "0"}, env());
  EXPECT_EQ(child.wait(20s), 101);
  // Only the French prefix is compared, as the database's own message follows it.
  EXPECT_NE(child.error_output().find("Impossible d'initialiser la base de données: "), std::string::npos)
      << child.error_output();
  // Comparing the whole content shows that the failed start wrote neither a header nor a schema
  // into the file.
  EXPECT_EQ(read_file(data() / "fenwara.db"), garbage);
}

// A file of an earlier version whose upgrade fails midway (here a trigger of
// another tool refuses the months' update, as a full disk or a lock would):
// the start stops with the French text and the database's own, the file keeps
// its version; once the cause is gone, the next start completes the upgrade.
TEST_F(StartupTest, AnUpgradeThatFailsStopsTheStartAndTheNextStartCompletesIt) {
  fs::create_directories(data());
  fs::copy_file(fs::path(FW_TESTS_DIR) / "db/fixtures/months_before_recorded_dues.db", data() / "fenwara.db");
  // Opens a fresh connection for each query and drops it on return, so none stays open while a
  // child runs. It uses Database::open because db::open_database also sets up the schema, which
  // would disturb the version being read.
  const auto read = [this](const std::string& sql) {
    auto raw = Database::open((data() / "fenwara.db").string(), SQLITE_OPEN_READWRITE);
    return raw ? raw->query_one<std::int64_t>(sql) : Result<std::int64_t>(fail(raw.error()));
  };
  const auto earlier_version = read("PRAGMA user_version");
  ASSERT_TRUE(earlier_version) << earlier_version.error();
  {
    auto raw = Database::open((data() / "fenwara.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(raw);
    // The trigger fires before an updated row is written, and ABORT hands its message to the
    // caller. That is the text expected after the French prefix below.
    ASSERT_TRUE(
        raw->exec("CREATE TRIGGER refuse_months BEFORE UPDATE ON loyer_mensuel "
                  "BEGIN SELECT RAISE(ABORT, 'mois verrouillés'); END"));
  }

  ChildProcess failed(fenwara_binary(), {"--serve", "--port", "0"}, env());
  EXPECT_EQ(failed.wait(20s), 101);
  EXPECT_NE(failed.error_output().find("Impossible d'initialiser la base de données: mois verrouillés"),
            std::string::npos)
      << failed.error_output();
  // The version and the months are checked together: a version raised without the months filled in
  // would make the next start skip the work.
  EXPECT_EQ(read("PRAGMA user_version"), *earlier_version);
  EXPECT_EQ(read("SELECT COUNT(*) FROM loyer_mensuel WHERE loyer_du IS NULL"), 6);

  {
    // The block closes this connection before the next start, so the upgrade does not meet a lock
    // held by the test.
    auto raw = Database::open((data() / "fenwara.db").string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(raw);
    ASSERT_TRUE(raw->exec("DROP TRIGGER refuse_months"));
  }
  ChildProcess again(fenwara_binary(), {"--serve", "--port", "0"}, env());
  ASSERT_TRUE(start(again)) << again.error_output();
  // The child is stopped and waited for before the file is read, so the two checks below see what
  // a finished run left. Exit code 0 also shows that SIGTERM is a normal way to stop.
  again.kill(SIGTERM);
  EXPECT_EQ(again.wait(20s), 0);
  EXPECT_NE(read("PRAGMA user_version"), *earlier_version);
  // The same query gave 6 after the failed start, so the second one filled in the rows left over.
  EXPECT_EQ(read("SELECT COUNT(*) FROM loyer_mensuel WHERE loyer_du IS NULL"), 0);
}

TEST_F(StartupTest, ADataFolderThatCannotBeCreatedIsAFailedSetup) {
  // A regular file in the place of a folder makes the creation fail whatever the user's rights,
  // which permission bits would not do for root.
  std::ofstream(dir.path() / "data") << "a file where the data folder should be";
  ChildProcess child(fenwara_binary(), {"--serve", "--port", "0"}, env());
  EXPECT_EQ(child.wait(20s), 101);
  EXPECT_NE(child.error_output().find("Failed to setup app: error encountered during setup hook: "), std::string::npos)
      << child.error_output();
}

TEST_F(StartupTest, AFailingAutomaticBackupIsReportedAndStartUpGoesOn) {
  fs::create_directories(data());
  {
    // Opening the database here creates it with its tables, so the settings can be stored before
    // the program's first start. The block closes it again before the child runs.
    auto db = db::open_database(data() / "fenwara.db");
    ASSERT_TRUE(db);
    std::ofstream(dir.path() / "blocker") << "file";
    // The base folder lies below a regular file, so it cannot be created and the backup has
    // nowhere to go.
    ASSERT_TRUE(
        db->exec("INSERT INTO app_config (key, value) VALUES ('backup_auto_enabled', '1'), "
                 "('documents_base_dir', ?1)",
                 (dir.path() / "blocker/docs").string()));
  }
  ChildProcess child(fenwara_binary(), {"--serve", "--port", "0"}, env());
  // The address line proves that the server came up in spite of the failed backup.
  ASSERT_TRUE(start(child)) << child.error_output();
  EXPECT_NE(child.error_output().find("Auto-backup skipped: "), std::string::npos);
}

TEST_F(StartupTest, AutomationIsForTheWindowOnlyAndAnUnknownArgumentIsRefused) {
  // --automation lets a WebDriver server drive the window; with --serve it means nothing.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--serve", "--automation"}, {"--automation", "--serve", "--port", "0"}, {"--automation=1"}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    ChildProcess child(fenwara_binary(), args, env());
    // Code 2 stands for a refused command line, apart from the 101 of a failed start.
    EXPECT_EQ(child.wait(20s), 2);
    EXPECT_NE(child.error_output().find("usage: fenwara [--serve [--port N] | --automation]"), std::string::npos);
    // The arguments are checked before any set-up, so a refused start leaves no data folder
    // behind.
    EXPECT_FALSE(fs::exists(data()));
  }
}

TEST_F(StartupTest, HelpPrintsTheUsageAndTouchesNothing) {
  // In the last case help wins over --serve: the program prints the usage and ends instead of
  // serving.
  for (const auto& args : std::vector<std::vector<std::string>>{{"--help"}, {"-h"}, {"--serve", "--help"}}) {
    SCOPED_TRACE(args.back());
    ChildProcess child(fenwara_binary(), args, env());
    EXPECT_EQ(child.wait(20s), 0);
    const std::string out = child.output();
    // Help that was asked for goes to standard output with code 0, while a refused argument puts
    // the usage on the error output with code 2.
    EXPECT_TRUE(out.starts_with("usage: fenwara [--serve [--port N] | --automation]\n")) << out;
    EXPECT_NE(out.find("--port N"), std::string::npos) << out;
    EXPECT_EQ(child.error_output(), "");
    EXPECT_FALSE(fs::exists(data()));
  }
}

TEST_F(StartupTest, StartRemovesTheCopiesAndReceiptsLeftHalfWritten) {
  const fs::path documents = home() / "Docs/Fenwara";
  fs::create_directories(documents / "backups");
  fs::create_directories(documents / "quittances");
  // One unfinished file of each kind: a hidden backup name with a random part and .tmp at its end,
  // and a receipt name with .tmp and a random part after .pdf.
  const std::vector<fs::path> abandoned = {documents / "backups/.fenwara_backup_20240101_120000.0123456789abcdef.tmp",
                                           documents / "quittances/quittance_A_2024-03.pdf.tmp0123abcd"};
  // Near misses that the clean-up must spare: the finished backup and receipt, a hidden .tmp file
  // without a time in its name, and a .pdf.tmp file that does not start like a receipt.
  const std::vector<fs::path> kept = {
      documents / "backups/fenwara_backup_20240101_120000.db", documents / "backups/.fenwara_backup_notes.tmp",
      documents / "quittances/quittance_A_2024-03.pdf", documents / "quittances/notes.pdf.tmp0123abcd"};
  for (const auto& path : abandoned) std::ofstream(path) << std::string(4096, 'x');
  for (const auto& path : kept) std::ofstream(path) << "garder";

  // Runs the set-up inside the test process, with the folders passed in place of the environment.
  // It gets home/Docs and adds Fenwara itself.
  auto state = setup_app(PlatformFolders{data(), home() / "Docs", {}});
  ASSERT_TRUE(state.has_value()) << state.error();
  for (const auto& path : abandoned) EXPECT_FALSE(fs::exists(path)) << path;
  for (const auto& path : kept) EXPECT_EQ(read_file(path), "garder") << path;
}

// Calls run_startup_backup directly on the fixture's database. Its result has three outcomes: an
// error, success with no copy, or success with the path of the copy.
class StartupBackupTest : public AppFixture {
 protected:
  fs::path backups() const { return documents / "backups"; }
  // Turns the backup on with 'True', where the start-up test above stores '1'; both must count as
  // on. The retention count is stored as text, like the other settings.
  void enable(const std::string& retention) {
    ASSERT_TRUE(
        db().exec("INSERT OR REPLACE INTO app_config (key, value) VALUES ('backup_auto_enabled', 'True'), "
                  "('backup_retention_count', ?1)",
                  retention));
  }
};

TEST_F(StartupBackupTest, OffOrAlreadyDoneTodayMakesNoCopy) {
  // No setting is stored yet, so this is the default: value() holds no path, which means no copy
  // was due and nothing failed.
  EXPECT_FALSE(run_startup_backup(db(), documents).value());
  enable("3");
  ASSERT_TRUE(db().exec("INSERT INTO app_config (key, value) VALUES ('backup_last_run_date', ?1)", local_today()));
  EXPECT_FALSE(run_startup_backup(db(), documents).value());
  // Not even the folder is created when no copy is made.
  EXPECT_FALSE(fs::exists(backups()));
}

TEST_F(StartupBackupTest, CopiesOncePerDayPrunesAndRecordsTheDate) {
  enable("2");
  fs::create_directories(backups());
  // Three real backup names, then three that differ by a missing time, an extra ending or an extra
  // first letter. With a retention of 2, the new copy and the one of 2022 stay, and those of 2020
  // and 2021 go.
  for (const char* name :
       {"fenwara_backup_20200101_000000.db", "fenwara_backup_20210101_000000.db", "fenwara_backup_20220101_000000.db",
        "fenwara_backup_.db", "fenwara_backup_20200101_000000.db.old", "xfenwara_backup_20200101_000000.db"}) {
    std::ofstream(backups() / name) << "old";
  }
  // A folder with a valid backup name, older than the rest, must survive the pruning, which is for
  // files only.
  fs::create_directories(backups() / "fenwara_backup_19990101_000000.db");
  ASSERT_TRUE(db().exec("INSERT INTO app_config (key, value) VALUES ('backup_last_run_date', '2001-01-01')"));

  auto copy = run_startup_backup(db(), documents);
  // The first check is for an error, the second for a copy actually made.
  ASSERT_TRUE(copy) << copy.error();
  ASSERT_TRUE(*copy);
  EXPECT_TRUE(is_backup_file((*copy)->filename().string()));
  EXPECT_EQ(file_mode(**copy), 0600u);
  EXPECT_EQ(scalar<std::string>("SELECT value FROM app_config WHERE key='backup_last_run_date'"), local_today());

  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(backups())) names.insert(entry.path().filename().string());
  // The two newest by the time in their names stay; other names are never touched.
  EXPECT_EQ(names, (std::set<std::string>{(*copy)->filename().string(), "fenwara_backup_20220101_000000.db",
                                          "fenwara_backup_.db", "fenwara_backup_20200101_000000.db.old",
                                          "xfenwara_backup_20200101_000000.db", "fenwara_backup_19990101_000000.db"}));

  // The copy is a complete database.
  auto opened = Database::open((*copy)->string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->query_one<std::string>("PRAGMA integrity_check").value(), "ok");
  // The fixture's owner is in the copy, so it holds the data and not just the tables.
  EXPECT_EQ(opened->query_one<std::int64_t>("SELECT COUNT(*) FROM owner").value(), 1);
}

TEST_F(StartupBackupTest, AFailureKeepsTheOldDateSoTheNextStartTriesAgain) {
  enable("5");
  ASSERT_TRUE(db().exec("INSERT INTO app_config (key, value) VALUES ('backup_last_run_date', '2001-01-01')"));
  std::ofstream(dir / "blocker") << "file";
  // The stored base folder takes precedence over the usable documents folder passed to the call,
  // and this one cannot be created.
  ASSERT_TRUE(db().exec("INSERT INTO app_config (key, value) VALUES ('documents_base_dir', ?1)",
                        (dir / "blocker/docs").string()));
  // Here the result itself is tested, without value(): this is an error, unlike the backup that is
  // off or already done.
  EXPECT_FALSE(run_startup_backup(db(), documents));
  EXPECT_EQ(scalar<std::string>("SELECT value FROM app_config WHERE key='backup_last_run_date'"), "2001-01-01");
}

}  // namespace
}  // namespace fw::test
