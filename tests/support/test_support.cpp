#include "support/test_support.hpp"

#include <random>

namespace fw::test {

TempDir::TempDir() {
  std::random_device device;
  const auto base = std::filesystem::temp_directory_path();
  do {
    path_ = base / ("fenwara-test-" + std::to_string(device()));
  } while (std::filesystem::exists(path_));
  std::filesystem::create_directories(path_);
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

void AppFixture::SetUp() {
  documents = dir / "Documents/Fenwara";
  std::filesystem::create_directories(documents);
  auto db = db::open_database(dir / "fenwara.db");
  ASSERT_TRUE(db.has_value()) << db.error();
  state = std::make_unique<AppState>(documents, dir.path(), std::move(*db));
}

CommandResult AppFixture::call(const std::string& name, const Json& args) {
  return invoke_command(state.get(), name, dump_compact(args));
}

Json AppFixture::ok(const std::string& name, const Json& args) {
  auto result = call(name, args);
  EXPECT_TRUE(result.has_value()) << name << " failed: " << (result ? "" : result.error());
  if (!result) return nullptr;
  return Json::parse(*result);
}

std::string AppFixture::err(const std::string& name, const Json& args) {
  auto result = call(name, args);
  EXPECT_FALSE(result.has_value()) << name << " succeeded with " << (result ? *result : "");
  return result ? std::string() : result.error();
}

std::int64_t AppFixture::switch_to_other_owner() {
  const auto first = ok("get_active_owner_id").get<std::int64_t>();
  const auto other =
      ok("save_owner",
         {{"form", {{"name", "SCI Voisine"}, {"legal_type", "sci"}, {"email", ""}, {"phone", ""}, {"active", true}}}})
          .get<std::int64_t>();
  ok("set_active_owner_id", {{"ownerId", other}});
  return first;
}

std::string AppFixture::snapshot() {
  std::string out;
  auto tables = db().query_all<std::string>(
      "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
  if (!tables) return "error: " + tables.error();
  for (const auto& table : *tables) {
    out += table + ":\n";
    auto columns = db().query_all_with("SELECT name FROM pragma_table_info(?1)",
                                       [](const Row& r) { return r.get<std::string>(0); }, table);
    if (!columns) return "error: " + columns.error();
    std::string expr = "''";
    for (const auto& c : *columns) expr += " || '|' || quote(\"" + c + "\")";
    auto dump = db().query_all<std::string>("SELECT " + expr + " FROM \"" + table + "\" ORDER BY rowid");
    if (!dump) return "error: " + dump.error();
    for (const auto& line : *dump) out += line + "\n";
  }
  return out;
}

}  // namespace fw::test
