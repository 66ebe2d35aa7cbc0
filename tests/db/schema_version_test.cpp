// Opening runs the schema script, the migrations, the added statements and
// the repairs only when the file's stored schema version is not the
// program's; otherwise it leaves the file as it is.

#include <gtest/gtest.h>

#include <string>

#include "services/database.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

std::int64_t scalar(Database& db, const std::string& sql) {
  auto value = db.query_one<std::int64_t>(sql);
  EXPECT_TRUE(value.has_value()) << sql << ": " << (value ? "" : value.error());
  return value.value_or(-1);
}

TEST(SchemaVersion, StoredOnceAndTheSequenceRunsOnlyWhenItDiffers) {
  TempDir dir;
  const auto path = dir.path() / "fenwara.db";
  std::int64_t version = 0;
  {
    auto db = db::open_database(path);
    ASSERT_TRUE(db) << db.error();
    version = scalar(*db, "PRAGMA user_version");
    EXPECT_NE(version, 0);
    // A row left without an owner and an added index removed.
    ASSERT_TRUE(db->exec("INSERT INTO locataire (id, nom, owner_id) VALUES (7, 'Sans structure', NULL)"));
    ASSERT_TRUE(db->exec("DROP INDEX idx_quittance_mois"));
  }
  {
    // Same version: nothing runs.
    auto db = db::open_database(path);
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(scalar(*db, "PRAGMA user_version"), version);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM locataire WHERE id = 7 AND owner_id IS NULL"), 1);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_quittance_mois'"), 0);
    // As a file of another program version would hold.
    ASSERT_TRUE(db->exec("PRAGMA user_version = 12345"));
  }
  auto db = db::open_database(path);
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(scalar(*db, "PRAGMA user_version"), version);
  EXPECT_EQ(scalar(*db, "SELECT owner_id FROM locataire WHERE id = 7"), 1);
  EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'idx_quittance_mois'"), 1);
}

}  // namespace
}  // namespace fw::test
