#pragma once
// What the benchmarks share: their databases in fresh temporary folders, and
// ratios printed after the run (one benchmark's time over another's).

#include <filesystem>
#include <memory>
#include <string>

#include "services/app_state.hpp"
#include "services/bank_statement.hpp"

namespace fw::bench {

// An empty folder `name` under the temporary folder.
std::filesystem::path fresh_folder(const std::string& name);

// The database file opened as the program opens it; aborts when it cannot be.
Database open_bench_database(const std::filesystem::path& file);

// The state on `folder`/fenwara.db, with `documents` as the documents folder.
std::unique_ptr<AppState> open_bench_state(const std::filesystem::path& folder, const std::filesystem::path& documents);

// The parsed lines written with one prepared insert under a new import row, in
// one transaction: the anchor of the import benchmarks.
Status insert_raw_statement(Database& db, const ParsedStatement& parsed);

// Registers "label: numerator / denominator" (times `scale`) to be printed at the end.
bool register_ratio(const std::string& label, const std::string& numerator, const std::string& denominator,
                    double scale = 1);

}  // namespace fw::bench

#define FW_BENCH_RATIO(id, label, numerator, denominator) \
  static const bool fw_ratio_##id = ::fw::bench::register_ratio(label, numerator, denominator)
#define FW_BENCH_SCALED_RATIO(id, label, numerator, denominator, scale) \
  static const bool fw_ratio_##id = ::fw::bench::register_ratio(label, numerator, denominator, scale)
