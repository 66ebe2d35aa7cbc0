#pragma once
// The documents folder in effect: the user's setting when there is one, else
// the default folder fixed at start-up.

#include <filesystem>
#include <optional>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// The trimmed documents_base_dir setting; nothing when absent or blank.
Result<std::optional<std::filesystem::path>> read_documents_base_dir(Database& db);

// The folder to use, created with its parents when missing.
Result<std::filesystem::path> resolve_documents_base_dir(Database& db, const std::filesystem::path& default_dir);

}  // namespace fw
