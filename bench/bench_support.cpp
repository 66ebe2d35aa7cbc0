#include "bench_support.hpp"

#include <cstdio>
#include <cstdlib>

#include "services/database.hpp"

namespace fw::bench {

std::filesystem::path fresh_folder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / name;
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

Database open_bench_database(const std::filesystem::path& file) {
  auto db = db::open_database(file);
  if (!db) {
    std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), db.error().c_str());
    std::abort();
  }
  return std::move(*db);
}

std::unique_ptr<AppState> open_bench_state(const std::filesystem::path& folder,
                                           const std::filesystem::path& documents) {
  return std::make_unique<AppState>(documents, folder, open_bench_database(folder / "fenwara.db"));
}

}  // namespace fw::bench
