// A writer killed with SIGKILL at random moments, a hundred times over the
// same database: the file stays sound and every write it reported as
// committed is there with its values.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <map>
#include <random>

#include "db/database.hpp"
#include "durability/writer_log.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kRounds = 100;

std::vector<std::string> missing_writes(Database& db, const std::vector<std::string>& lines) {
  std::vector<std::string> missing;
  for (const auto& line : lines) {
    if (!is_write_line(line)) continue;
    auto present = write_is_present(db, line);
    if (!present)
      missing.push_back(line + " (" + present.error() + ")");
    else if (!*present)
      missing.push_back(line);
  }
  return missing;
}

TEST(DurabilityTest, WriterKilledAtRandomLosesNoCommittedWrite) {
  TempDir dir;
  const auto database = (dir / "fenwara.db").string();
  const auto documents = (dir / "Documents").string();
  const auto env = durability_child_env(dir.path());
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 rng(seed);

  std::vector<std::string> committed;
  int killed_while_writing = 0;
  auto time_to_ready = 0ms;
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    ChildProcess child(durability_child_binary(), {"write", database, documents, "r" + std::to_string(round)}, env);
    ASSERT_GT(child.pid(), 0);
    const auto started = Clock::now();
    std::vector<std::string> lines;
    if (round == 0) {
      // The first round learns how long opening takes, so that later kills
      // fall as often during the writes as before them.
      auto ready = child.read_line(30s);
      ASSERT_EQ(ready, "ready") << child.error_output();
      time_to_ready = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - started);
      lines.push_back(*ready);
    }
    const auto kill_after = std::chrono::milliseconds(rng() % (2 * time_to_ready.count() + 100));
    read_lines_until(child, started + kill_after, lines);
    child.kill(SIGKILL);
    const auto code = child.wait(10s);
    ASSERT_TRUE(code.has_value());
    ASSERT_EQ(*code, -SIGKILL) << "the writer stopped by itself: " << child.error_output();
    read_remaining_lines(child, lines);
    if (std::count_if(lines.begin(), lines.end(), is_write_line) > 0) ++killed_while_writing;
    committed.insert(committed.end(), lines.begin(), lines.end());

    auto db = Database::open(database, SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(db.has_value()) << db.error();
    EXPECT_EQ(db->query_one<std::string>("PRAGMA integrity_check").value_or("?"), "ok");
    const auto missing = missing_writes(*db, committed);
    ASSERT_TRUE(missing.empty()) << missing.size() << " committed writes lost, first: " << missing.front();
  }
  EXPECT_GE(killed_while_writing, kRounds / 3) << "too few kills landed while the writer was writing";
  EXPECT_GE(std::count_if(committed.begin(), committed.end(), is_write_line), 200);

  // The program's own opening takes the file as it was left.
  auto reopened = db::open_database(database);
  ASSERT_TRUE(reopened.has_value()) << reopened.error();
  EXPECT_EQ(reopened->query_one<std::string>("PRAGMA integrity_check").value_or("?"), "ok");
  EXPECT_TRUE(missing_writes(*reopened, committed).empty());
}

}  // namespace
}  // namespace fw::test
