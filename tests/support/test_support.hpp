#pragma once
// Shared test fixtures: a temporary folder, a real database with its state,
// and calls through the dispatcher as the interface makes them.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/database.hpp"
#include "lib/dispatcher.hpp"
#include "services/app_state.hpp"
#include "util/json.hpp"
#include "util/money.hpp"

namespace fw::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

// An amount written in euros in a test, to the cent.
inline Money euros(double amount) { return *Money::from_euros(amount); }

// The whole content of a file (empty when it cannot be read).
std::string read_file(const std::filesystem::path& path);
// The permission bits of a file; none when it cannot be read.
std::optional<unsigned> file_mode(const std::filesystem::path& path);

// Every row of every table as text ("|" then each quoted value), ordered by rowid, per table.
Result<std::map<std::string, std::vector<std::string>>> table_rows(Database& db);

// The forms of save_owner and create_immeuble as the pages send them.
Json owner_form(const std::string& name, bool active = true);
Json building_form(const std::string& nom);

// A temp folder with an opened fenwara.db and the state built on it.
class AppFixture : public ::testing::Test {
 protected:
  void SetUp() override;

  // Calls a command with JSON arguments through the dispatcher.
  CommandResult call(const std::string& name, const Json& args = Json::object());
  // Calls and expects success; returns the parsed value.
  Json ok(const std::string& name, const Json& args = Json::object());
  // Calls and expects failure; returns the error text.
  std::string err(const std::string& name, const Json& args = Json::object());

  Database& db() { return state->connection; }
  // A single value from the database (first column of the first row).
  template <class T>
  T scalar(const std::string& sql) {
    auto value = db().query_one<T>(sql);
    EXPECT_TRUE(value.has_value()) << sql << ": " << (value ? "" : value.error());
    return value ? *value : T{};
  }
  std::int64_t count(const std::string& table_and_filter) {
    return scalar<std::int64_t>("SELECT COUNT(*) FROM " + table_and_filter);
  }
  // A digest of every table's rows, to prove a refused call changed nothing.
  std::string snapshot();

  // A value of app_config, read and written as the settings store does;
  // none when the key is absent.
  std::optional<std::string> stored(const std::string& key);
  void store(const std::string& key, const std::string& value);

  // Runs one statement with numbered parameters; a failure fails the test.
  template <class... Args>
  void sql(const std::string& text, const Args&... args) {
    auto done = db().exec(text, args...);
    ASSERT_TRUE(done.has_value()) << text << ": " << (done ? "" : done.error());
  }
  // Same, for an INSERT: answers the new row's id.
  template <class... Args>
  std::int64_t insert(const std::string& text, const Args&... args) {
    auto done = db().exec(text, args...);
    EXPECT_TRUE(done.has_value()) << text << ": " << (done ? "" : done.error());
    return db().last_insert_rowid();
  }

  // Rows made with plain SQL, as older versions or other owners leave them.
  std::int64_t add_owner(const std::string& name) { return insert("INSERT INTO owner (name) VALUES (?1)", name); }
  std::int64_t add_building(const std::string& nom, std::int64_t owner) {
    return insert("INSERT INTO immeuble (nom, owner_id) VALUES (?1, ?2)", nom, owner);
  }
  std::int64_t add_lot(std::int64_t immeuble_id, const std::string& reference, std::int64_t owner,
                       bool deleted = false) {
    return insert(
        "INSERT INTO lot (immeuble_id, reference_code, owner_id, deleted_at) "
        "VALUES (?1, ?2, ?3, CASE WHEN ?4 THEN CURRENT_TIMESTAMP END)",
        immeuble_id, reference, owner, deleted);
  }

  // Makes a second owner, "SCI Voisine", the active one through the commands;
  // answers the first owner's id.
  std::int64_t switch_to_other_owner();

  TempDir dir;
  std::filesystem::path documents;
  std::unique_ptr<AppState> state;
};

}  // namespace fw::test
