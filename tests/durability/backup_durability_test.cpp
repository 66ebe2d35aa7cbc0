// Backups under load and under interruption: a copy made while another
// process writes is a sound snapshot that the program opens again, and a copy
// killed half-way leaves nothing under a backup's final name.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <thread>

#include "commands/backup.hpp"
#include "db/database.hpp"
#include "durability/writer_log.hpp"
#include "lib/dispatcher.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Every row of every table, as text, per table, in no order.
std::map<std::string, std::multiset<std::string>> row_sets(Database& db) {
  std::map<std::string, std::multiset<std::string>> out;
  auto tables = table_rows(db);
  EXPECT_TRUE(tables.has_value()) << (tables ? "" : tables.error());
  if (tables) {
    for (const auto& [table, rows] : *tables) out[table] = std::multiset<std::string>(rows.begin(), rows.end());
  }
  return out;
}

std::vector<std::filesystem::path> backup_files(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (is_backup_file(entry.path().filename().string())) found.push_back(entry.path());
  }
  return found;
}

std::string integrity(const std::filesystem::path& file) {
  auto db = Database::open(file.string(), SQLITE_OPEN_READONLY);
  if (!db) return db.error();
  return db->query_one<std::string>("PRAGMA integrity_check").value_or("unreadable");
}

TEST(BackupDurabilityTest, CopyTakenWhileAnotherProcessWritesIsASnapshotTheProgramOpens) {
  TempDir dir;
  const auto database = dir / "fenwara.db";
  const auto backups = dir / "backups";
  ASSERT_TRUE(db::open_database(database).has_value());
  ChildProcess writer(durability_child_binary(),
                      {"write", database.string(), (dir / "Documents").string(), "w", "append"},
                      durability_child_env(dir.path()));
  std::vector<std::string> log;
  auto ready = writer.read_line(30s);
  ASSERT_EQ(ready, "ready") << writer.error_output();
  // At least ten writes before the copy starts, however slowly a loaded machine runs the writer.
  const auto enough_by = Clock::now() + 30s;
  while (log.size() < 10u && Clock::now() < enough_by) read_lines_until(writer, Clock::now() + 100ms, log);
  ASSERT_GE(log.size(), 10u) << writer.error_output();

  auto opened = db::open_database(database);
  ASSERT_TRUE(opened.has_value()) << opened.error();
  AppState state(dir / "Documents", dir.path(), std::move(*opened));
  read_printed_so_far(writer, log);
  const std::size_t reported_before = log.size();
  auto copy = invoke_command(&state, "create_database_backup", dump_compact({{"targetDir", backups.string()}}));
  ASSERT_TRUE(copy.has_value()) << copy.error();
  read_printed_so_far(writer, log);
  const std::size_t reported_after = log.size();
  const auto more_by = Clock::now() + 30s;
  read_lines_until(writer, Clock::now() + 200ms, log);
  while (log.size() <= reported_after && Clock::now() < more_by) read_lines_until(writer, Clock::now() + 100ms, log);
  writer.kill(SIGKILL);
  ASSERT_EQ(writer.wait(10s), -SIGKILL) << writer.error_output();
  read_remaining_lines(writer, log);
  ASSERT_GT(log.size(), reported_after) << "the writer stopped writing during the copy";

  const std::filesystem::path copy_path = Json::parse(*copy).get<std::string>();
  EXPECT_EQ(integrity(copy_path), "ok");
  auto snapshot = Database::open(copy_path.string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(snapshot.has_value());

  // The copy holds exactly the writes committed up to one moment of the copy.
  std::size_t held = 0;
  while (held < log.size() && write_is_present(*snapshot, log[held]).value_or(false)) ++held;
  for (std::size_t i = held; i < log.size(); ++i) {
    EXPECT_FALSE(write_is_present(*snapshot, log[i]).value_or(true)) << "not a snapshot: holds " << log[i];
  }
  EXPECT_GE(held, reported_before);
  EXPECT_LE(held, reported_after);

  // The writer only adds rows: the copy's rows are the source's, unchanged;
  // but for the audit log's counts, which are those of the copy's log.
  auto source = Database::open(database.string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(source.has_value());
  const auto source_rows = row_sets(*source);
  auto recounted = snapshot->query_all<std::string>(
      "SELECT '|' || quote(owner_id) || '|' || quote(IFNULL(entity_type, '')) || '|' || COUNT(*) FROM audit_log "
      "WHERE owner_id IS NOT NULL GROUP BY owner_id, IFNULL(entity_type, '')");
  ASSERT_TRUE(recounted.has_value()) << recounted.error();
  for (const auto& [table, rows] : row_sets(*snapshot)) {
    SCOPED_TRACE(table);
    ASSERT_TRUE(source_rows.contains(table));
    if (table == "audit_log_count") {
      EXPECT_EQ(rows, std::multiset<std::string>(recounted->begin(), recounted->end()));
      continue;
    }
    EXPECT_TRUE(std::includes(source_rows.at(table).begin(), source_rows.at(table).end(), rows.begin(), rows.end()));
  }

  // Put back in place of the database, the copy is the program's data again.
  TempDir restored;
  std::filesystem::copy_file(copy_path, restored / "fenwara.db");
  auto reopened = db::open_database(restored / "fenwara.db");
  ASSERT_TRUE(reopened.has_value()) << reopened.error();
  AppState restored_state(restored / "Documents", restored.path(), std::move(*reopened));
  auto tenants = invoke_command(&restored_state, "list_locataires", "{}");
  ASSERT_TRUE(tenants.has_value()) << tenants.error();
  const auto tenant_lines = std::count_if(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(held),
                                          [](const std::string& line) { return line.starts_with("locataire "); });
  EXPECT_EQ(static_cast<std::ptrdiff_t>(Json::parse(*tenants).size()), tenant_lines);
}

TEST(BackupDurabilityTest, CopyKilledHalfWayLeavesNothingUnderAFinalName) {
  TempDir dir;
  const auto database = dir / "fenwara.db";
  const auto backups = dir / "backups";
  std::filesystem::create_directories(backups);
  {
    auto db = db::open_database(database);
    ASSERT_TRUE(db.has_value()) << db.error();
    // Large enough for the copy to take a while.
    ASSERT_TRUE(db->exec_script(R"sql(
      CREATE TABLE ballast (data BLOB);
      WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 160)
      INSERT INTO ballast SELECT randomblob(1048576) FROM n;)sql"));
  }
  const std::vector<std::string> args{"backup", database.string(), (dir / "Documents").string(), backups.string()};

  // Uninterrupted, the copy is complete and sound; its length sets the kill times.
  const auto started = Clock::now();
  {
    ChildProcess child(durability_child_binary(), args, durability_child_env(dir.path()));
    ASSERT_EQ(child.wait(120s), 0) << child.error_output();
  }
  const auto full_copy = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
  auto complete = backup_files(backups);
  ASSERT_EQ(complete.size(), 1u);
  EXPECT_EQ(integrity(complete.front()), "ok");
  std::filesystem::remove_all(backups);
  std::filesystem::create_directories(backups);

  std::mt19937 rng(std::random_device{}());
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ChildProcess child(durability_child_binary(), args, durability_child_env(dir.path()));
    ASSERT_EQ(child.read_line(60s), "ready") << child.error_output();
    if (round == 0) {
      // Killed once the temporary copy is being written.
      bool copying = false;
      for (const auto deadline = Clock::now() + 60s; !copying && Clock::now() < deadline;) {
        for (const auto& entry : std::filesystem::directory_iterator(backups)) {
          std::error_code ec;
          if (entry.path().extension() == ".tmp" && std::filesystem::file_size(entry.path(), ec) > 0) copying = true;
        }
      }
      ASSERT_TRUE(copying);
    } else {
      std::this_thread::sleep_for(std::chrono::milliseconds(rng() % (full_copy.count() + 1)));
    }
    child.kill(SIGKILL);
    child.wait(10s);

    const auto finals = backup_files(backups);
    if (round == 0) {
      EXPECT_TRUE(finals.empty()) << finals.front();
    }
    // A name in the backup form is only ever given to a complete, checked copy.
    for (const auto& file : finals) EXPECT_EQ(integrity(file), "ok") << file;
    std::filesystem::remove_all(backups);
    std::filesystem::create_directories(backups);
  }
  EXPECT_EQ(integrity(database), "ok");
}

}  // namespace
}  // namespace fw::test
