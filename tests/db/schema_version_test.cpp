// Opening runs the schema script, the migrations, the added statements and
// the repairs only when the file's stored schema version is not the
// program's, or when the start-up check finds something they heal; otherwise
// it leaves the file as it is.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/database.hpp"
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

// Each thing the repairs heal, lost from a file of the program's version:
// the next opening sees it and runs them; nothing else brings them on.
TEST(SchemaVersion, TheStartUpCheckRunsTheRepairsWhenAnythingIsOff) {
  struct Case {
    std::string what;
    std::vector<std::string> damage;
    std::string healed;  // a query that reads 1 once healed
  };
  const std::vector<Case> cases = {
      {"state row 2 relabelled",
       {"UPDATE etat_quittance_ref SET label = 'Prête' WHERE id = 2"},
       "SELECT COUNT(*) FROM etat_quittance_ref WHERE id = 2 AND label = 'Validée pour envoi'"},
      {"state row 2 recoded",
       {"UPDATE etat_quittance_ref SET code = 'PRETE' WHERE id = 2"},
       "SELECT COUNT(*) FROM etat_quittance_ref WHERE id = 2 AND code = 'VALIDEE'"},
      {"state row 3 deleted",
       {"DELETE FROM etat_quittance_ref WHERE id = 3"},
       "SELECT COUNT(*) FROM etat_quittance_ref WHERE id = 3 AND code = 'ENVOYEE' AND label = 'Envoyée'"},
      {"lot guard dropped",
       {"DROP TRIGGER trg_lot_status_guard_update"},
       "SELECT COUNT(*) FROM sqlite_master WHERE name = 'trg_lot_status_guard_update'"},
      {"demo registry trigger dropped",
       {"DROP TRIGGER demo_seed_row_forget_lot"},
       "SELECT COUNT(*) FROM sqlite_master WHERE name = 'demo_seed_row_forget_lot'"},
      {"audit count trigger dropped",
       {"DROP TRIGGER audit_log_count_insert"},
       "SELECT COUNT(*) FROM sqlite_master WHERE name = 'audit_log_count_insert'"},
      // The guards and the column's rule fold the case; the codes do not.
      {"lot status outside the codes",
       {"INSERT INTO immeuble (id, nom, owner_id) VALUES (1, 'Les Tilleuls', 1)",
        "INSERT INTO lot (immeuble_id, reference_code, statut, owner_id) VALUES (1, 'A1', 'Loue', 1)"},
       "SELECT COUNT(*) FROM lot WHERE reference_code = 'A1' AND statut = 'loue'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const auto path = dir.path() / "fenwara.db";
    {
      auto db = db::open_database(path);
      ASSERT_TRUE(db) << db.error();
      for (const auto& statement : c.damage) ASSERT_TRUE(db->exec(statement)) << statement;
      // A row without an owner shows whether the repairs ran.
      ASSERT_TRUE(db->exec("INSERT INTO locataire (id, nom, owner_id) VALUES (7, 'Sans structure', NULL)"));
      EXPECT_EQ(scalar(*db, c.healed), 0);
    }
    auto db = db::open_database(path);
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(scalar(*db, c.healed), 1);
    EXPECT_EQ(scalar(*db, "SELECT owner_id FROM locataire WHERE id = 7"), 1);
  }
}

TEST(SchemaVersion, AStateRowOnlyTheScriptKeepsAsChangedDoesNotRunTheRepairsAgain) {
  TempDir dir;
  const auto path = dir.path() / "fenwara.db";
  {
    auto db = db::open_database(path);
    ASSERT_TRUE(db) << db.error();
    // Rows 1, 3 and 4 keep a changed label; another row holding 'VALIDEE' keeps row 2's code.
    ASSERT_TRUE(db->exec("UPDATE etat_quittance_ref SET label = 'Brouillon' WHERE id = 1"));
    ASSERT_TRUE(db->exec("UPDATE etat_quittance_ref SET code = 'A_VALIDER' WHERE id = 2"));
    ASSERT_TRUE(db->exec("INSERT INTO etat_quittance_ref (id, code, label) VALUES (5, 'VALIDEE', 'Autre')"));
  }
  {
    auto db = db::open_database(path);
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM etat_quittance_ref WHERE id = 1 AND label = 'Brouillon'"), 1);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM etat_quittance_ref WHERE id = 2 AND code = 'A_VALIDER'"), 1);
    ASSERT_TRUE(db->exec("INSERT INTO locataire (id, nom, owner_id) VALUES (7, 'Sans structure', NULL)"));
  }
  // What the repairs cannot change does not make every opening run them.
  auto db = db::open_database(path);
  ASSERT_TRUE(db) << db.error();
  EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM locataire WHERE id = 7 AND owner_id IS NULL"), 1);
}

}  // namespace
}  // namespace fw::test
