// The database's texts for a locked, full, read-only or damaged file reach the
// pages in French, the original text after them; other texts are unchanged.

#include <gtest/gtest.h>

#include <fstream>

#include "db/database.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

class DatabaseErrorsTest : public AppFixture {};

TEST_F(DatabaseErrorsTest, ALockHeldByAnotherConnectionIsNamedInFrench) {
  auto other = Database::open((dir / "fenwara.db").string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(other) << other.error();
  auto held = other->begin_immediate();
  ASSERT_TRUE(held) << held.error();
  sqlite3_busy_timeout(db().handle(), 20);

  const std::string locked = "La base de données est utilisée par un autre programme. (database is locked)";
  EXPECT_EQ(err("create_immeuble", {{"form", building_form("Les Tilleuls")}}), locked);
  EXPECT_EQ(err("save_backup_settings", {{"settings", {{"auto_enabled", true}, {"retention_count", 3}}}}), locked);
  // Once the other program lets go, the same command goes through.
  ASSERT_TRUE(held->commit());
  EXPECT_TRUE(call("create_immeuble", {{"form", building_form("Les Tilleuls")}}).has_value());
}

TEST_F(DatabaseErrorsTest, ReadOnlyFullAndDamagedFilesAreNamedInFrench) {
  // Read-only: opened without the right to write (the tests may run as root, who ignores file modes).
  auto read_only = Database::open((dir / "fenwara.db").string(), SQLITE_OPEN_READONLY);
  ASSERT_TRUE(read_only);
  EXPECT_EQ(read_only->exec("INSERT INTO owner (name) VALUES ('X')").error(),
            "La base de données est en lecture seule. (attempt to write a readonly database)");

  // Full: the file may not grow past its current pages.
  auto small = Database::open((dir / "small.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(small);
  ASSERT_TRUE(small->exec_script("CREATE TABLE t (x TEXT); PRAGMA max_page_count = 3;"));
  Status grown;
  for (int i = 0; i < 100 && grown; ++i) grown = small->exec("INSERT INTO t VALUES (?1)", std::string(2000, 'x'));
  ASSERT_FALSE(grown);
  EXPECT_EQ(grown.error(), "Le disque est plein. (database or disk is full)");

  // Damaged: a file that is not a database.
  std::ofstream(dir / "garbage.db") << std::string(4096, 'g');
  auto damaged = Database::open((dir / "garbage.db").string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(damaged);
  EXPECT_EQ(damaged->query_one<std::int64_t>("SELECT COUNT(*) FROM sqlite_master").error(),
            "La base de données est endommagée. (file is not a database)");
}

TEST_F(DatabaseErrorsTest, OtherTextsArePassedOnUnchanged) {
  ASSERT_TRUE(db().exec_script("CREATE TABLE uniq (x TEXT UNIQUE); INSERT INTO uniq VALUES ('a');"));
  EXPECT_EQ(db().exec("INSERT INTO uniq VALUES ('a')").error(), "UNIQUE constraint failed: uniq.x");
  EXPECT_EQ(db().exec("SELECT x FROM nowhere").error(), "no such table: nowhere");
  EXPECT_EQ(err("get_building_adjusted_kpis", {{"buildingId", 9999}}), "Immeuble introuvable");
}

}  // namespace
}  // namespace fw::test
