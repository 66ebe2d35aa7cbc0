#pragma once
// The documents folder in effect: the user's setting when there is one, else
// the default folder fixed at start-up; the folders used before it; and the
// check of every stored path read back from the database.

#include <filesystem>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

// The trimmed documents_base_dir setting; nothing when absent or blank.
Result<std::optional<std::filesystem::path>> read_documents_base_dir(Database& db);

// The folder to use, created with its parents when missing, and recorded
// among the documents folders in use.
Result<std::filesystem::path> resolve_documents_base_dir(Database& db, const std::filesystem::path& default_dir);

// Records the folder in effect among the documents folders in use, without
// creating it; done at start-up.
Status record_documents_folder_in_effect(Database& db, const std::filesystem::path& default_dir);

// Every documents folder the program has used: the one in effect first (not
// created here), then the recorded ones, each once.
Result<std::vector<std::filesystem::path>> documents_folders_in_use(Database& db,
                                                                    const std::filesystem::path& default_dir);

// The receipts folder of a documents folder.
std::filesystem::path receipts_folder(const std::filesystem::path& documents);

// archives/<YYYY>/<MM> of a receipt's month, from the first two dash-separated
// pieces of `mois`; none when they cannot name folders.
std::optional<std::filesystem::path> archive_sub_folder(std::string_view mois);

// The folders, under a documents folder, where a receipt of the month is
// filed: quittances, and its archive folder.
std::vector<std::filesystem::path> receipt_sub_folders(std::string_view mois);

// A file path read back from the database, before the program reads, moves,
// deletes or opens it: its real path when that is a regular file directly in
// one of `sub_folders` under one of `documents_folders` (links resolved on
// both sides, whole paths compared); nothing when nothing is at the path (a
// file already gone); otherwise the refusal naming the file.
Result<std::optional<std::filesystem::path>> locate_stored_file(
    std::string_view recorded, std::span<const std::filesystem::path> documents_folders,
    std::span<const std::filesystem::path> sub_folders);

// Whether a file name is a receipt being written, quittance_….pdf.tmp<hex digits>.
bool is_receipt_temp_file(std::string_view file_name);

// Removes the receipts being written that a crash or a kill left in the
// receipts folder; one still being written by a live program is left. Best effort.
void remove_abandoned_receipt_files(const std::filesystem::path& folder);

}  // namespace fw
