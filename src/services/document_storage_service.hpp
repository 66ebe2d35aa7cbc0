#pragma once
// The documents folder in effect: the user's setting when there is one, else
// the default folder fixed at start-up.

#include <filesystem>
#include <optional>
#include <string_view>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// The trimmed documents_base_dir setting; nothing when absent or blank.
Result<std::optional<std::filesystem::path>> read_documents_base_dir(Database& db);

// The folder to use, created with its parents when missing.
Result<std::filesystem::path> resolve_documents_base_dir(Database& db, const std::filesystem::path& default_dir);

// The receipts folder of a documents folder.
std::filesystem::path receipts_folder(const std::filesystem::path& documents);

// Whether a file name is a receipt being written, quittance_….pdf.tmp<hex digits>.
bool is_receipt_temp_file(std::string_view file_name);

// Removes the receipts being written that a crash or a kill left in the
// receipts folder; one still being written by a live program is left. Best effort.
void remove_abandoned_receipt_files(const std::filesystem::path& folder);

}  // namespace fw
