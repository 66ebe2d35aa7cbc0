/*
 * Gives tests a folder that goes away with its object, an application state on a real database,
 * and helpers to call commands and look at what they changed. AppFixture::SetUp opens the database
 * and moves it into state, which the other fixture methods then work through; ok and err both use
 * call and differ in the outcome they expect. table_rows and snapshot turn the database into text,
 * so two moments can be compared as strings.
 */
#include "support/test_support.hpp"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <random>

#include "services/config_store.hpp"
#include "services/document_storage_service.hpp"
#include "shell/opener.hpp"
#include "util/sqlite.hpp"

namespace fw::test {

namespace {

// Every row the tests read into a record has its column names checked, as in a
// debug build, whatever the build type.
class ColumnNamesChecked : public ::testing::Environment {
 public:
  void SetUp() override { check_column_names(true); }
};
// Initialising this constant registers the environment before main runs the tests. googletest owns
// the object from then on and deletes it, so it must not be deleted here.
[[maybe_unused]] ::testing::Environment* const kColumnNamesChecked =
    ::testing::AddGlobalTestEnvironment(new ColumnNamesChecked);

}  // namespace

TempDir::TempDir() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  // Draws another number for as long as the name is taken, so an existing folder is not reused.
  do {
    path_ = base / ("fenwara-test-" + std::to_string(device()));
  } while (std::filesystem::exists(path_));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  // The overload with an error code does not throw when a file cannot be removed; an exception
  // leaving a destructor would end the test run.
  std::filesystem::remove_all(path_, ec);
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<unsigned> file_mode(const std::filesystem::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  // The mask drops the file type and the set-id bits: a regular file's 0100600 becomes 0600.
  return info.st_mode & 0777;
}

Result<std::map<std::string, std::vector<std::string>>> table_rows(Database& db) {
  std::map<std::string, std::vector<std::string>> out;
  FW_TRY_ASSIGN(tables,
                db.query_all<std::string>(
                    "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
  for (const auto& table : tables) {
    FW_TRY_ASSIGN(columns, db.query_all<std::string>("SELECT name FROM pragma_table_info(?1)", table));
    // Builds one SQL expression that joins all columns, so a row with 1 and Anna reads |1|'Anna'.
    // quote writes NULL as a word, where joining a bare NULL would make the whole row NULL, and it
    // keeps the number 1 apart from the text '1'.
    std::string expr = "''";
    for (const auto& c : columns) expr += " || '|' || quote(\"" + c + "\")";
    // The fixed order makes equal content give equal text; it needs a table that has a rowid.
    FW_TRY_ASSIGN(rows, db.query_all<std::string>("SELECT " + expr + " FROM \"" + table + "\" ORDER BY rowid"));
    out.emplace(table, std::move(rows));
  }
  return out;
}

Json owner_form(const std::string& name, bool active) {
  return {{"name", name}, {"legal_type", "sci"}, {"email", ""}, {"phone", ""}, {"active", active}};
}

Json building_form(const std::string& nom) {
  return {{"nom", nom},
          {"adresse", "3 rue des Lilas"},
          {"commentaire", ""},
          {"valeur_acquisition", 0},
          {"date_achat", nullptr},
          {"taxe_fonciere_annuelle", 0},
          {"assurance_pno_annuelle", 0},
          {"charges_non_recuperables_annuelles", 0},
          {"mensualite_emprunt", 0},
          {"date_fin_pret", nullptr},
          {"apport_initial", 0}};
}

void AppFixture::SetUp() {
  documents = dir / "Documents/Fenwara";
  std::filesystem::create_directories(documents);
  auto db = db::open_database(dir / "fenwara.db");
  // A failed ASSERT leaves SetUp at once with state still null; googletest then skips the test
  // body.
  ASSERT_TRUE(db.has_value()) << db.error();
  // As the program's start records it.
  auto recorded = record_documents_folder_in_effect(*db, documents);
  ASSERT_TRUE(recorded.has_value()) << recorded.error();
  // The database is moved away here, so the folder has to be recorded before this line.
  state = std::make_unique<AppState>(documents, dir.path(), std::move(*db));
  state->launch = shell::open_with_default_handler;
}

CommandResult AppFixture::call(const std::string& name, const Json& args) {
  return invoke_command(state.get(), name, dump_compact(args));
}

Json AppFixture::ok(const std::string& name, const Json& args) {
  auto result = call(name, args);
  EXPECT_TRUE(result.has_value()) << name << " failed: " << (result ? "" : result.error());
  // EXPECT does not stop the test, so a failed call still needs a value to return: JSON null here,
  // and an empty string in err when the call succeeds.
  if (!result) return nullptr;
  return Json::parse(*result);
}

std::string AppFixture::err(const std::string& name, const Json& args) {
  auto result = call(name, args);
  EXPECT_FALSE(result.has_value()) << name << " succeeded with " << (result ? *result : "");
  return result ? std::string() : result.error();
}

std::int64_t AppFixture::switch_to_other_owner() {
  // Read before the switch, since afterwards the same command would answer the new owner.
  const auto first = ok("get_active_owner_id").get<std::int64_t>();
  const auto other = ok("save_owner", {{"form", owner_form("SCI Voisine")}}).get<std::int64_t>();
  ok("set_active_owner_id", {{"ownerId", other}});
  return first;
}

std::string AppFixture::snapshot() {
  auto tables = table_rows(db());
  if (!tables) return "error: " + tables.error();
  std::string out;
  // The map is sorted by table name, so the order of the text does not depend on when tables were
  // created.
  for (const auto& [table, rows] : *tables) {
    out += table + ":\n";
    for (const auto& line : rows) out += line + "\n";
  }
  return out;
}

std::optional<std::string> AppFixture::stored(const std::string& key) {
  // A read that fails gives none as well, just like an absent key.
  return get_config_value(db(), key).value_or(std::nullopt);
}

void AppFixture::store(const std::string& key, const std::string& value) {
  auto done = put_config_value(db(), key, value);
  ASSERT_TRUE(done.has_value()) << key << ": " << (done ? "" : done.error());
}

}  // namespace fw::test
