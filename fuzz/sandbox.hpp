#pragma once
// What every fuzz target of the command layer shares: a real database in a
// temporary folder, seeded once per process and put back between inputs, and
// the checks made on every answer.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "lib/command_table.hpp"
#include "services/app_state.hpp"
#include "util/json.hpp"

namespace fw::fuzz {

// Commands that open dialogs, send mail or open files on the desktop: never run.
bool is_left_out(std::string_view command);

// The commands a target may call, in table order.
const std::vector<std::string>& fuzzable_commands();

// Calls run inside the sandbox's work folder, so a crash must not write its
// input relative to the current folder: adds an absolute -artifact_prefix
// (the folder the fuzzer was started in) unless one was given.
void keep_artifacts_here(int* argc, char*** argv);

class Sandbox {
 public:
  // The process's one sandbox, built on first use.
  static Sandbox& get();

  // Runs one call through the dispatcher and checks it: one answer, a JSON
  // value that parses or a non-empty error text, all of it UTF-8, and for a
  // refusal a database equal to the seeded one. Aborts on a violation, then
  // puts the database and the folders back. Path-like strings of the
  // arguments are first moved inside the sandbox unless `confine` is false.
  void run(std::string_view command, std::string_view args_text, bool confine = true);

 private:
  Sandbox();
  void seed();
  void snapshot_pristine();
  void restore_pristine();
  void clean_files();
  std::vector<std::pair<std::string, std::uint64_t>> table_hashes();
  // What moves whenever the file may have changed: rows changed through this
  // connection (rolled back ones too), commits of other connections, the schema.
  struct Marks {
    std::int64_t changes = 0;
    std::int64_t data_version = 0;
    std::int64_t schema_version = 0;
    bool operator==(const Marks&) const = default;
  };
  Marks marks();
  // Moves every path-like string inside the sandbox: absolute paths are
  // re-rooted under the work folder and ".." steps are made harmless.
  bool confine_paths(Json& value) const;

  std::filesystem::path root_;
  std::filesystem::path work_;
  std::filesystem::path documents_;
  std::unique_ptr<AppState> state_;
  sqlite3* pristine_ = nullptr;
  std::vector<std::pair<std::string, std::uint64_t>> pristine_hashes_;
  Marks pristine_marks_;
  bool verbose_ = false;
};

}  // namespace fw::fuzz
