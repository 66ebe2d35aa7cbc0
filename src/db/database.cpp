#include "db/database.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "db/lot_status.hpp"
#include "db/owner_rows.hpp"
#include "db/rent_periods.hpp"
#include "db/schema.hpp"
#include "util/json.hpp"

namespace fw::db {

namespace {

constexpr int kOpenFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;

// Tables whose rows without an owner go to the active owner.
constexpr std::array<const char*, 10> kOwnedTables = {"locataire", "immeuble", "lot",           "artisan",
                                                      "travaux",   "bail",     "loyer_mensuel", "quittance",
                                                      "bailleur",  "audit_log"};

// Whether a failed upgrade statement only met its change already made (a
// column added before, an object already there); SQLite tells these apart
// from other failures by their text alone.
bool already_in_place(std::string_view error) {
  return error.starts_with("duplicate column name: ") || error.ends_with(" already exists");
}

// One statement of the upgrade: any failure but a change already in place
// ends the opening, so that the file is not stamped and the next start tries again.
Status upgrade(Database& db, std::string_view statement) {
  auto done = db.exec(statement);
  if (!done && !already_in_place(done.error())) return done;
  return {};
}

Status ensure_default_owner(Database& db) {
  FW_TRY_ASSIGN(count, db.query_one<std::int64_t>("SELECT COUNT(*) FROM owner"));
  if (count > 0) return {};
  FW_TRY(create_default_owner(db));
  return {};
}

// Rewrites every stored status that is not a code yet ("OCCUPÉ", "LOUE", " loue ")
// to the code the lot form reads it as; only text that reads as no code becomes 'vacant'.
// A stored status as older versions wrote it: the input rule, and also the
// accented spelling of "loué", so that a let lot never turns vacant on repair.
std::optional<LotStatus> read_stored_lot_status(std::string text) {
  if (auto status = parse_lot_status(text)) return status;
  for (const char* accented : {"\xC3\xA9", "\xC3\x89"}) {  // é, É
    for (auto at = text.find(accented); at != std::string::npos; at = text.find(accented)) text.replace(at, 2, "e");
  }
  return parse_lot_status(text);
}

struct StoredLotStatus {
  std::int64_t id = 0;
  std::optional<std::string> statut;
};
FW_RECORD(StoredLotStatus, id, statut)

Status repair_lot_statuses(Database& db) {
  FW_TRY_ASSIGN(stray,
                db.query_all<StoredLotStatus>("SELECT id, CAST(statut AS TEXT) AS statut FROM lot "
                                              "WHERE statut IS NULL OR statut NOT IN ('vacant', 'loue', 'travaux')"));
  if (stray.empty()) return {};
  FW_TRY_ASSIGN(tx, db.begin_immediate());
  for (const auto& [id, statut] : stray) {
    const auto status = statut ? read_stored_lot_status(*statut) : std::nullopt;
    FW_TRY(
        db.exec("UPDATE lot SET statut = ?1 WHERE id = ?2", lot_status_code(status.value_or(LotStatus::Vacant)), id));
  }
  return tx.commit();
}

constexpr std::array<std::string_view, 2> kLotStatusGuards = {
    R"sql(
    CREATE TRIGGER IF NOT EXISTS trg_lot_status_guard_insert
    BEFORE INSERT ON lot FOR EACH ROW
    WHEN LOWER(COALESCE(NEW.statut, 'vacant')) NOT IN ('vacant', 'loue', 'travaux')
    BEGIN SELECT RAISE(ABORT, 'Invalid lot status'); END)sql",
    R"sql(
    CREATE TRIGGER IF NOT EXISTS trg_lot_status_guard_update
    BEFORE UPDATE OF statut ON lot FOR EACH ROW
    WHEN LOWER(COALESCE(NEW.statut, 'vacant')) NOT IN ('vacant', 'loue', 'travaux')
    BEGIN SELECT RAISE(ABORT, 'Invalid lot status'); END)sql",
};

// The owner that rows without one go to: the active one (owner 1 without a
// setting), or the first owner when the setting names none, so that the
// back-fill never writes a reference to an owner that is not there.
Result<std::int64_t> backfill_owner(Database& db) {
  FW_TRY_ASSIGN(setting, read_active_owner_setting(db));
  const std::int64_t named = setting ? setting->id.value_or(1) : 1;
  return db.query_one<std::int64_t>(
      "SELECT COALESCE((SELECT id FROM owner WHERE id = ?1), (SELECT MIN(id) FROM owner))", named);
}

Status run_repairs(Database& db) {
  FW_TRY(ensure_default_owner(db));
  FW_TRY_ASSIGN(owner, backfill_owner(db));
  for (const char* table : kOwnedTables) {
    FW_TRY(db.exec("UPDATE " + std::string(table) + " SET owner_id=?1 WHERE owner_id IS NULL", owner));
  }
  FW_TRY(repair_lot_statuses(db));
  for (std::string_view guard : kLotStatusGuards) FW_TRY(upgrade(db, guard));
  // A contractor's owner that is no longer there is not taken.
  return db.exec(
      "UPDATE contractor_documents SET owner_id = COALESCE(owner_id, "
      "(SELECT a.owner_id FROM artisan a JOIN owner o ON o.id = a.owner_id WHERE a.id = contractor_id), ?1) "
      "WHERE owner_id IS NULL",
      owner);
}

// The repairs' own texts, summed at compile time as the schema is.
constexpr std::uint64_t kRepairsFingerprint = [] {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  auto fold = [&hash](std::string_view text) {
    for (char c : text) hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001b3ULL;
    hash *= 0x100000001b3ULL;
  };
  for (std::string_view guard : kLotStatusGuards) fold(guard);
  for (std::string_view table : kOwnedTables) fold(table);
  return hash;
}();

// The version stored in the file's header (user_version): both sums, kept to
// 31 bits and never 0, which a new file or one of an older program holds.
std::int64_t schema_version() {
  const std::uint64_t both = schema_fingerprint() ^ (kRepairsFingerprint * 31);
  return static_cast<std::int64_t>((both & 0x7fffffffULL) | 1U);
}

// The names of the triggers the schema and the repairs make, as a JSON array.
const std::string& program_trigger_names() {
  static const std::string names = [] {
    Json list = Json::array();
    auto take = [&list](std::string_view statement) {
      constexpr std::string_view kCreate = "CREATE TRIGGER IF NOT EXISTS ";
      const auto at = statement.find(kCreate);
      if (at == std::string_view::npos) return;
      const auto name = statement.substr(at + kCreate.size());
      list.push_back(std::string(name.substr(0, name.find_first_of(" \n"))));
    };
    for (std::string_view guard : kLotStatusGuards) take(guard);
    for (std::string_view statement : added_statements()) take(statement);
    return dump_compact(list);
  }();
  return names;
}

// What a file of the program's schema version may still have lost since it
// was brought up to date (a hand edit, another tool, a restored copy), and
// that the repairs would heal: a receipt state row, row 2's code and label, a
// trigger, a lot status outside the three codes. One statement, well under a
// millisecond.
constexpr std::string_view kStartupCheck = R"sql(
  SELECT (SELECT COUNT(*) FROM etat_quittance_ref WHERE id IN (1, 3, 4)) = 3
     AND EXISTS (SELECT 1 FROM etat_quittance_ref r
                  WHERE r.id = 2 AND r.label = 'Validée pour envoi'
                    AND (r.code = 'VALIDEE'
                         OR EXISTS (SELECT 1 FROM etat_quittance_ref o WHERE o.code = 'VALIDEE' AND o.id <> 2)))
     AND (SELECT COUNT(*) FROM sqlite_master
           WHERE type = 'trigger' AND name IN (SELECT value FROM json_each(?1))) = json_array_length(?1)
     AND NOT EXISTS (SELECT 1 FROM lot WHERE statut IS NULL OR statut NOT IN ('vacant', 'loue', 'travaux')))sql";

// Whether the file passes the check; a check that cannot run does not pass.
bool passes_startup_check(Database& db) {
  auto sound = db.query_one<bool>(kStartupCheck, program_trigger_names());
  return sound && *sound;
}

}  // namespace

Result<Database> open_database(const std::filesystem::path& path) {
  FW_TRY_ASSIGN(db, Database::open(path.string(), kOpenFlags));
  sqlite3_busy_timeout(db.handle(), 5000);
  // Recursive triggers make a row that INSERT OR REPLACE deletes fire its
  // delete triggers: the audit log's counts and the demo registry see it.
  FW_TRY(db.exec_script("PRAGMA foreign_keys = ON; PRAGMA recursive_triggers = ON; PRAGMA journal_mode = WAL;"));
  // A statement of many thousand lines is imported and matched in one
  // transaction each: up to 64 MiB of pages stay in memory rather than spill
  // to the log midway (the default is 2 MiB).
  FW_TRY(db.exec("PRAGMA cache_size = -65536"));
  // The schema script, the migrations, the added statements and the repairs
  // run when the file was last brought up to another schema (or never), or
  // when the start-up check finds something off; the version is stamped only
  // once all of them went through.
  FW_TRY_ASSIGN(stored_version, db.query_one<std::int64_t>("PRAGMA user_version"));
  if (stored_version == schema_version() && passes_startup_check(db)) return db;
  FW_TRY(db.exec_script(schema_script()));
  for (std::string_view statement : migration_statements()) FW_TRY(upgrade(db, statement));
  for (std::string_view statement : added_statements()) FW_TRY(upgrade(db, statement));
  // Tenants of an older file get the periods their stored months record.
  FW_TRY(rebuild_rent_periods(db));
  FW_TRY(run_repairs(db));
  FW_TRY(db.exec("PRAGMA user_version = " + std::to_string(schema_version())));
  return db;
}

}  // namespace fw::db
