#pragma once
// Opening fenwara.db: pragmas at each launch; the schema script, every migration
// statement, the added statements and the data repairs when the file's stored
// schema version is not the one of this program. Any failure among those
// but a change found already made ends the opening, the version unstamped.

#include <filesystem>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw::db {

Result<Database> open_database(const std::filesystem::path& path);

}  // namespace fw::db
