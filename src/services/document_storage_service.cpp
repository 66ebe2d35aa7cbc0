/*
 * Chooses the folder that holds the documents, keeps a record of the folders used, and accepts a
 * recorded file path only when the file really lies in an expected place. The configured folder
 * wins over the default, and a folder once recorded stays listed after the setting changes, so
 * files stored under it can still be located. Month keys are turned into sub folders, which
 * locate_stored_file combines with the documents folders it is given.
 */
#include "services/document_storage_service.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <system_error>

#include "services/config_store.hpp"
#include "services/texts/document_storage.hpp"
#include "util/safe_files.hpp"
#include "util/text.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

// Adds the folder to the documents folders in use; a known one is only read.
Status remember_documents_folder(Database& db, const fs::path& folder) {
  const std::string path = folder.string();
  FW_TRY_ASSIGN(known, db.query_one<bool>("SELECT EXISTS (SELECT 1 FROM documents_folder_used WHERE path = ?1)", path));
  if (known) return {};
  return db.exec("INSERT OR IGNORE INTO documents_folder_used (path) VALUES (?1)", path);
}

Result<fs::path> documents_folder_in_effect(Database& db, const fs::path& default_dir) {
  FW_TRY_ASSIGN(configured, read_documents_base_dir(db));
  return configured ? *configured : default_dir;
}

// A piece of a month key that stays one folder inside its parent.
bool names_one_folder(std::string_view piece) {
  return !piece.empty() && piece != "." && piece != ".." && piece.find('/') == std::string_view::npos &&
         piece.find('\0') == std::string_view::npos;
}

}  // namespace

Result<std::optional<fs::path>> read_documents_base_dir(Database& db) {
  FW_TRY_ASSIGN(value, get_config_value(db, "documents_base_dir"));
  if (!value) return std::optional<fs::path>{};
  const auto trimmed = trim(*value);
  // A blank setting counts as none, so the default folder applies.
  if (trimmed.empty()) return std::optional<fs::path>{};
  return std::optional<fs::path>(fs::path(std::string(trimmed)));
}

Result<fs::path> resolve_documents_base_dir(Database& db, const fs::path& default_dir) {
  FW_TRY_ASSIGN(folder, documents_folder_in_effect(db, default_dir));
  // Creating comes before recording, so a folder that cannot be created is not recorded.
  FW_TRY(create_folder(folder));
  FW_TRY(remember_documents_folder(db, folder));
  return folder;
}

Status record_documents_folder_in_effect(Database& db, const fs::path& default_dir) {
  FW_TRY_ASSIGN(folder, documents_folder_in_effect(db, default_dir));
  // Unlike resolve_documents_base_dir, this records the folder without creating it.
  return remember_documents_folder(db, folder);
}

Result<std::vector<fs::path>> documents_folders_in_use(Database& db, const fs::path& default_dir) {
  FW_TRY_ASSIGN(in_effect, documents_folder_in_effect(db, default_dir));
  FW_TRY_ASSIGN(recorded, db.query_all<std::string>("SELECT path FROM documents_folder_used ORDER BY rowid"));
  // The folder in effect comes first and is listed even when it was never recorded.
  std::vector<fs::path> folders{std::move(in_effect)};
  for (auto& path : recorded) {
    fs::path folder(std::move(path));
    // Duplicates are found by comparing the paths as written, so a folder and a link to it both
    // stay in the list.
    if (std::ranges::find(folders, folder) == folders.end()) folders.push_back(std::move(folder));
  }
  return folders;
}

fs::path receipts_folder(const fs::path& documents) { return documents / "quittances"; }

// Both "2031-04" and "2031-04-15" give archives/2031/04, as anything after a second dash is
// dropped. A key without a dash gives nothing, and so does one like "..-04", whose piece would
// climb out of archives.
std::optional<fs::path> archive_sub_folder(std::string_view mois) {
  const auto dash = mois.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const std::string_view year = mois.substr(0, dash);
  std::string_view month = mois.substr(dash + 1);
  if (const auto next = month.find('-'); next != std::string_view::npos) month = month.substr(0, next);
  if (!names_one_folder(year) || !names_one_folder(month)) return std::nullopt;
  return fs::path("archives") / std::string(year) / std::string(month);
}

std::vector<fs::path> receipt_sub_folders(std::string_view mois) {
  std::vector<fs::path> folders{"quittances"};
  // An unusable month key only drops the archive folder; quittances is still searched.
  if (auto archive = archive_sub_folder(mois)) folders.push_back(std::move(*archive));
  return folders;
}

Result<std::optional<fs::path>> locate_stored_file(std::string_view recorded,
                                                   std::span<const fs::path> documents_folders,
                                                   std::span<const fs::path> sub_folders) {
  // A text that cannot name a file names nothing there.
  if (recorded.empty() || recorded.find('\0') != std::string_view::npos) return std::optional<fs::path>{};
  const fs::path path{std::string(recorded)};
  const auto refused = [&] { return fail(stored_file_refused_text(path_text(path))); };
  struct stat info {};
  // lstat looks at the entry itself, so a link whose target is gone does not pass for an absent
  // file: it goes on to canonical, fails there and is refused.
  if (::lstat(path.c_str(), &info) != 0) {
    // Only these two errors prove that nothing is there. Others, such as a denied permission,
    // leave it unknown and become an error instead of none.
    if (errno == ENOENT || errno == ENOTDIR) return std::optional<fs::path>{};
    return refused();
  }
  // A relative path would follow the working folder of the moment.
  if (!path.is_absolute()) return refused();
  std::error_code ec;
  const fs::path real = fs::canonical(path, ec);
  // The second lstat looks at the resolved target, so a folder or a device is refused even when
  // reached through a link.
  if (ec || ::lstat(real.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return refused();
  // `real` holds no link, so its folder matches only the real folder itself,
  // never a link to it nor a folder named alike elsewhere.
  const fs::path folder = real.parent_path();
  for (const auto& documents : documents_folders) {
    const fs::path real_documents = fs::canonical(documents, ec);
    // A documents folder that cannot be resolved, for example because it was removed, is skipped
    // so that the others are still tried.
    if (ec) continue;
    for (const auto& sub_folder : sub_folders) {
      // The match is exact: a file in a deeper folder does not count. The caller gets the resolved
      // path, not the recorded one.
      if (folder == real_documents / sub_folder) return std::optional<fs::path>(real);
    }
  }
  return refused();
}

bool is_receipt_temp_file(std::string_view file_name) {
  // Both tests must hold, so the cleanup below passes over finished receipts and the temporary
  // files of other documents.
  return file_name.starts_with("quittance_") && is_replacing_temp_name(file_name, ".pdf");
}

void remove_abandoned_receipt_files(const fs::path& folder) {
  remove_abandoned_temp_files(folder, is_receipt_temp_file);
}

}  // namespace fw
