// Opening runs the schema script, the migrations, the added statements and
// the repairs only when the file's stored schema version is not the
// program's, or when the start-up check finds something they heal; otherwise
// it leaves the file as it is.

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// A disk full for a moment: files opened through the "full_disk" file system
// refuse one write, the one numbered `refused`, as a full disk does, and take
// the others (another program's file filled it, then went). Everything else
// goes to the system's own file system.
struct FullDisk {
  static inline int writes = 0;
  static inline int refused = -1;  // none

  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };

  static sqlite3_file* real(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

  static int write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    if (writes++ == refused) return SQLITE_FULL;
    return real(file)->pMethods->xWrite(real(file), data, amount, offset);
  }

  static const sqlite3_io_methods* methods_over(const sqlite3_io_methods* inner) {
    static sqlite3_io_methods methods = [inner] {
      sqlite3_io_methods m = *inner;
      m.xClose = [](sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); };
      m.xRead = [](sqlite3_file* f, void* d, int n, sqlite3_int64 o) {
        return real(f)->pMethods->xRead(real(f), d, n, o);
      };
      m.xWrite = write;
      m.xTruncate = [](sqlite3_file* f, sqlite3_int64 n) { return real(f)->pMethods->xTruncate(real(f), n); };
      m.xSync = [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); };
      m.xFileSize = [](sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); };
      m.xLock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); };
      m.xUnlock = [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); };
      m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return real(f)->pMethods->xCheckReservedLock(real(f), out);
      };
      m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return real(f)->pMethods->xFileControl(real(f), op, arg);
      };
      m.xSectorSize = [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); };
      m.xDeviceCharacteristics = [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); };
      m.xShmMap = [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
        return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
      };
      m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return real(f)->pMethods->xShmLock(real(f), offset, n, flags);
      };
      m.xShmBarrier = [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); };
      m.xShmUnmap = [](sqlite3_file* f, int remove) { return real(f)->pMethods->xShmUnmap(real(f), remove); };
      // No memory-mapped reads: every page goes through xRead.
      m.iVersion = 2;
      return m;
    }();
    return &methods;
  }

  static int open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* out_flags) {
    auto* inner = static_cast<sqlite3_vfs*>(vfs->pAppData);
    auto* shim = reinterpret_cast<File*>(file);
    shim->real = reinterpret_cast<sqlite3_file*>(shim + 1);
    const int rc = inner->xOpen(inner, name, shim->real, flags, out_flags);
    shim->base.pMethods = shim->real->pMethods ? methods_over(shim->real->pMethods) : nullptr;
    return rc;
  }

  static void install() {
    static const bool installed = [] {
      sqlite3_vfs* inner = sqlite3_vfs_find(nullptr);
      static sqlite3_vfs vfs = *inner;
      vfs.zName = "full_disk";
      vfs.szOsFile = static_cast<int>(sizeof(File)) + inner->szOsFile;
      vfs.pAppData = inner;
      vfs.xOpen = open;
      return sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
    }();
    ASSERT_TRUE(installed);
  }

  // The database at `path`, opened through this file system.
  static fs::path uri(const fs::path& path) { return "file:" + path.string() + "?vfs=full_disk"; }
};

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

// Rows without an owner go to the active one; a setting, or a contractor,
// naming an owner that is not there gives them the first owner instead of a
// reference the foreign keys refuse, which would stop every start.
TEST(SchemaVersion, RowsWithoutAnOwnerNeverGoToAnOwnerThatIsNotThere) {
  TempDir dir;
  const auto path = dir.path() / "fenwara.db";
  {
    auto db = db::open_database(path);
    ASSERT_TRUE(db) << db.error();
    for (const char* statement : {
             "PRAGMA foreign_keys = OFF",
             "UPDATE app_config SET value = '77' WHERE key = 'active_owner_id'",
             "INSERT INTO locataire (id, nom, owner_id) VALUES (7, 'Sans structure', NULL)",
             "INSERT INTO audit_log (id, action, entity_type, owner_id) VALUES (7, 'CREATE', 'locataire', NULL)",
             "INSERT INTO artisan (id, nom, owner_id) VALUES (7, 'Plomberie Roux', 77)",
             "INSERT INTO contractor_documents (id, contractor_id, file_path, owner_id) VALUES (7, 7, '/a.pdf', NULL)",
             "PRAGMA user_version = 12345",
         }) {
      ASSERT_TRUE(db->exec(statement)) << statement;
    }
  }
  auto db = db::open_database(path);
  ASSERT_TRUE(db) << db.error();
  for (const char* table : {"locataire", "audit_log", "contractor_documents"}) {
    EXPECT_EQ(scalar(*db, std::string("SELECT owner_id FROM ") + table + " WHERE id = 7"), 1) << table;
  }
}

// The file's tables, indexes and triggers as declared, and its version.
std::string schema_of(Database& db) {
  auto rows = db.query_all<std::string>(
      "SELECT type || ' ' || name || ' ' || IFNULL(sql, '') FROM sqlite_master ORDER BY type, name");
  EXPECT_TRUE(rows.has_value()) << (rows ? "" : rows.error());
  std::string text = "version " + std::to_string(scalar(db, "PRAGMA user_version"));
  for (const auto& row : rows.value_or(std::vector<std::string>{})) text += "\n" + row;
  return text;
}

// A file of an earlier version whose disk is full for one write at some point
// of its upgrade: the opening fails with the database's own text, though every
// later statement would go through; the file keeps its earlier version, and
// the next opening completes the upgrade exactly as one that never failed.
TEST(SchemaVersion, AFailureMidUpgradeLeavesTheVersionUnstampedAndTheNextOpeningCompletesIt) {
  FullDisk::install();
  // The months of an earlier version, with something left for each repair:
  // rows without an owner, a lot status in other letters, the lot guards missing.
  TempDir earlier;
  const fs::path fixture = earlier / "fenwara.db";
  fs::copy_file(fs::path(FW_TESTS_DIR) / "db/fixtures/months_before_recorded_dues.db", fixture);
  std::int64_t earlier_version = 0;
  {
    auto raw = Database::open(fixture.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(raw) << raw.error();
    for (const char* statement : {
             "DROP TRIGGER trg_lot_status_guard_insert",
             "DROP TRIGGER trg_lot_status_guard_update",
             "INSERT INTO immeuble (id, nom, owner_id) VALUES (9, 'Les Tilleuls', 1)",
             "INSERT INTO lot (immeuble_id, reference_code, statut, owner_id) VALUES (9, 'A1', 'Loue', 1)",
             "UPDATE locataire SET owner_id = NULL WHERE id = 3",
             "UPDATE audit_log SET owner_id = NULL WHERE id = 1",
         }) {
      ASSERT_TRUE(raw->exec(statement)) << statement;
    }
    earlier_version = scalar(*raw, "PRAGMA user_version");
  }

  // The upgrade that never fails, and how many writes it takes.
  TempDir clean;
  fs::copy_file(fixture, clean / "fenwara.db");
  std::string want_schema;
  std::map<std::string, std::vector<std::string>> want_rows;
  FullDisk::writes = 0;
  FullDisk::refused = -1;
  int total = 0;
  {
    auto db = db::open_database(FullDisk::uri(clean / "fenwara.db"));
    total = FullDisk::writes;
    ASSERT_TRUE(db) << db.error();
    want_schema = schema_of(*db);
    want_rows = table_rows(*db).value();
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM lot WHERE statut = 'loue'"), 1);
    EXPECT_EQ(scalar(*db, "SELECT COUNT(*) FROM locataire WHERE owner_id IS NULL"), 0);
  }
  ASSERT_FALSE(want_schema.starts_with("version " + std::to_string(earlier_version) + "\n"));
  ASSERT_GT(total, 20);

  // Every write of the upgrade in turn: the script, the migrations, the added
  // statements, the repairs and the stamp.
  for (int at = 0; at < total; ++at) {
    SCOPED_TRACE("write " + std::to_string(at) + " of " + std::to_string(total) + " refused");
    TempDir dir;
    const fs::path path = dir / "fenwara.db";
    fs::copy_file(fixture, path);
    FullDisk::writes = 0;
    FullDisk::refused = at;
    auto failed = db::open_database(FullDisk::uri(path));
    FullDisk::refused = -1;
    ASSERT_FALSE(failed) << "opened though the disk was full";
    EXPECT_EQ(failed.error(), "Le disque est plein. (database or disk is full)");
    {
      auto raw = Database::open(path.string(), SQLITE_OPEN_READONLY);
      ASSERT_TRUE(raw) << raw.error();
      EXPECT_EQ(scalar(*raw, "PRAGMA user_version"), earlier_version);
    }
    auto again = db::open_database(path);
    ASSERT_TRUE(again) << again.error();
    EXPECT_EQ(schema_of(*again), want_schema);
    EXPECT_EQ(table_rows(*again).value(), want_rows);
  }
}

}  // namespace
}  // namespace fw::test
