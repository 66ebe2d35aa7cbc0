#pragma once
// Shared test fixtures: a temporary folder, a real database with its state,
// and calls through the dispatcher as the interface makes them.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "db/database.hpp"
#include "lib/app_state.hpp"
#include "lib/dispatcher.hpp"
#include "util/json.hpp"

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

  TempDir dir;
  std::filesystem::path documents;
  std::unique_ptr<AppState> state;
};

}  // namespace fw::test
