#pragma once
// Opening fenwara.db: pragmas, the schema script, every migration statement and
// the data repairs, at each launch.

#include <filesystem>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw::db {

Result<Database> open_database(const std::filesystem::path& path);

}  // namespace fw::db
