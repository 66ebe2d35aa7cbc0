#pragma once
// File writes and moves that never leave a half-written file or replace
// another file by accident.

#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

// Writes the bytes to a temporary file beside `target`, syncs it and renames
// it over `target`: a failure leaves any earlier file of that name intact.
// The parent folder is created when missing.
Status write_file_replacing(const std::filesystem::path& target, std::string_view bytes);

// Moves a file into `folder` under its own name, or "name (2).ext", "name (3).ext"...
// when that name is taken; an existing file is never replaced. Across file
// systems the file is copied, synced and only then removed. Answers the new path.
Result<std::filesystem::path> move_file_into(const std::filesystem::path& source, const std::filesystem::path& folder);

// The path as UTF-8 text, invalid sequences replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

}  // namespace fw
