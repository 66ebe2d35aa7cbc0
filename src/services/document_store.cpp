/*
 * Copies a user's file into its record's folder and removes it again. A DocumentSource is opened
 * and checked once, and store_document then reads from that same descriptor, through a temporary
 * file that is synced before it gets its final name. The StoredDocument it returns is what
 * discard_stored_document needs to undo the store. Removing and opening start instead from a path
 * recorded in the database, which must pass locate_stored_file for the record's own folder.
 */
#include "services/document_store.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <linux/magic.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <system_error>

#include "services/document_storage_service.hpp"
#include "util/dates.hpp"
#include "util/safe_files.hpp"
#include "util/secrets.hpp"
#include "util/text.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

// A row of the query in recorded_document_file: the two folder levels rebuilt from a document row.
// The field names match the column aliases there.
struct RecordedFolder {
  std::string kind;
  std::string record;
};
FW_RECORD(RecordedFolder, kind, record)

// Flushes a folder's entries so that a name just made in it survives a crash; best effort.
void sync_record_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A copy being written: ".upload-<hex>.part" in the record's folder.
constexpr std::string_view kUploadPrefix = ".upload-";
constexpr std::string_view kUploadSuffix = ".part";
constexpr std::size_t kUploadDigits = 12;

// The length, 8 + 12 + 5 = 25, is tested first so that prefix, digits and suffix cover the name
// without overlapping. The match is strict because store_document hands this test to the sweep of
// abandoned copies.
bool is_upload_temp_name(std::string_view name) {
  if (name.size() != kUploadPrefix.size() + kUploadDigits + kUploadSuffix.size()) return false;
  if (!name.starts_with(kUploadPrefix) || !name.ends_with(kUploadSuffix)) return false;
  const auto digits = name.substr(kUploadPrefix.size(), kUploadDigits);
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The stored name cut, when needed, so that it and a " (9999)" fit the file
// systems' longest name; the extension and whole UTF-8 characters are kept.
std::string fitted_name(const std::string& name) {
  // " (9999)" takes 7 bytes, the longest suffix that the loop in store_document can ask for.
  constexpr std::size_t room = kMaxFileNameBytes - 7;
  if (name.size() <= room) return name;
  std::string extension = fs::path(name).extension().string();
  // A longer "extension" is treated as part of the name and cut with it, which also keeps the
  // subtraction below from eating up the room.
  if (extension.size() > 16) extension.clear();
  const std::string stem = name.substr(0, name.size() - extension.size());
  // stem[keep] is the first byte dropped. When it is a continuation byte (10xxxxxx) the cut falls
  // inside a character, so it moves back: a cut between the two bytes of "é" (C3 A9) drops both.
  std::size_t keep = room - extension.size();
  while (keep > 0 && (static_cast<unsigned char>(stem[keep]) & 0xC0) == 0x80) --keep;
  return stem.substr(0, keep) + extension;
}

// "<stamp>_<name>" for the first try, then "<stamp>_<stem> (n)<ext>".
fs::path candidate(const fs::path& folder, const std::string& stored_name, int n) {
  if (n == 1) return folder / stored_name;
  const fs::path name(stored_name);
  return folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
}

// Gives the finished temporary file the name `target` unless that name is taken.
Result<bool> give_final_name(const fs::path& temp, const fs::path& target) {
  // The test for a taken name and the rename are one step in the kernel, so two stores after the
  // same name cannot overwrite each other.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) return true;
  int error = errno;
  if (error == EEXIST) return false;
  // EINVAL and ENOSYS say that the flag or the call is not supported here; other errors are final.
  if (error != EINVAL && error != ENOSYS) return fail(errno_text(error));
  // No RENAME_NOREPLACE on this file system: a hard link refuses a taken name too.
  if (::link(temp.c_str(), target.c_str()) != 0) {
    error = errno;
    if (error == EEXIST) return false;
    return fail(errno_text(error));
  }
  ::unlink(temp.c_str());
  return true;
}

// Reads from the descriptor's current position up to the end of the file, 1 MiB at a time, so one
// opened source feeds one copy.
Status copy_all(int in, int out) {
  std::vector<char> buffer(1 << 20);
  std::uint64_t total = 0;
  while (true) {
    const ssize_t n = ::read(in, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) return {};
    // Counted before the write, so the copy never grows past the limit; exactly 104857600 bytes
    // still pass.
    total += static_cast<std::uint64_t>(n);
    // The file may have grown since it was checked.
    if (total > kMaxDocumentBytes) return fail(std::string(kSourceTooLargeText));
    FW_TRY(write_all(out, std::string_view(buffer.data(), static_cast<std::size_t>(n))));
  }
}

// The temporary copy in the record's folder, synced; its path.
Result<fs::path> copy_to_temporary(DocumentSource& source, const fs::path& folder) {
  fs::path temp;
  int out = -1;
  // O_EXCL refuses a name that exists, even as a link; only that case draws another suffix, up to
  // 16 times.
  for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
    FW_TRY_ASSIGN(suffix, random_hex(kUploadDigits));
    temp = folder / (std::string(kUploadPrefix) + suffix + std::string(kUploadSuffix));
    out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0 && errno != EEXIST) return fail(errno_text(errno));
  }
  if (out < 0) return fail(errno_text(EEXIST));
  // Held until closed: a sweep by another process leaves a copy being written.
  lock_temp_file(out);
  auto copied = copy_all(source.fd(), out);
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (copied && ::fsync(out) != 0) copied = fail(errno_text(errno));
  // Closed whatever happened before, but its error counts only when there is no earlier one to
  // report.
  if (::close(out) != 0 && copied) copied = fail(errno_text(errno));
  if (!copied) {
    ::unlink(temp.c_str());
    return fail(std::move(copied).error());
  }
  return temp;
}

// Whether an opened file lies in the kernel's own file systems, whose
// "regular" files are views of the running system (a process's environment
// in /proc, a device's settings in /sys), never a user's document.
bool is_system_view(int fd) {
  struct statfs where {};
  if (::fstatfs(fd, &where) == 0 && (where.f_type == PROC_SUPER_MAGIC || where.f_type == SYSFS_MAGIC)) return true;
  std::array<char, 4096> target{};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  // The link gives the opened file's real path, so a symbolic link in a user's folder that leads
  // into /dev is seen too. readlink adds no final NUL, hence the length n.
  const ssize_t n = ::readlink(link.c_str(), target.data(), target.size() - 1);
  if (n <= 0) return false;
  const fs::path real(std::string(target.data(), static_cast<std::size_t>(n)));
  // The first component of an absolute path is "/", so the second one decides: "/dev/shm/x" is
  // refused, "/home/dev/x" is not.
  auto first = real.begin();
  if (first == real.end() || ++first == real.end()) return false;
  return *first == "proc" || *first == "sys" || *first == "dev";
}

}  // namespace

// The SQL in recorded_document_file builds these same folder names from the rows; a change to any
// of the three functions here must be made there too, or stored files can no longer be opened.
RecordFolder work_record_folder(std::int64_t work_id) { return {"work_documents", "work_" + std::to_string(work_id)}; }

RecordFolder contractor_record_folder(std::int64_t contractor_id) {
  return {"contractor_documents", "contractor_" + std::to_string(contractor_id)};
}

RecordFolder contract_record_folder(std::string_view entity_type, std::int64_t entity_id) {
  return {"contract_documents", std::string(entity_type) + "_" + std::to_string(entity_id)};
}

// ---- the source -----------------------------------------------------------------

Result<DocumentSource> DocumentSource::open(std::string_view source_path) {
  // open() would stop at an embedded NUL and take a shorter path than the one given.
  if (source_path.empty() || source_path.find('\0') != std::string_view::npos) {
    return fail(std::string(kSourceNotFoundText));
  }
  const std::string path(source_path);
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    // Saved because stat may overwrite it. A regular file that cannot be read gets the system's
    // own text, while a socket, which open refuses, is reported as not regular.
    const int error = errno;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return fail(std::string(kSourceNotFoundText));
    if (!S_ISREG(info.st_mode)) return fail(std::string(kSourceNotRegularText));
    return fail(errno_text(error));
  }
  // The source owns the descriptor from here on, so each early return below closes it.
  DocumentSource source(fd, "");
  struct stat info {};
  // Asked of the descriptor, not the path: what is checked stays what is copied, even if another
  // file takes the path meanwhile.
  if (::fstat(fd, &info) != 0) return fail(errno_text(errno));
  if (!S_ISREG(info.st_mode) || is_system_view(fd)) return fail(std::string(kSourceNotRegularText));
  if (static_cast<std::uint64_t>(info.st_size) > kMaxDocumentBytes) return fail(std::string(kSourceTooLargeText));
  const std::string name = fs::path(path).filename().string();
  if (name != "." && name != "..") source.file_name_ = name;
  return source;
}

// The moved-from source is left with -1, so its destructor closes nothing and the descriptor has
// one owner.
DocumentSource::DocumentSource(DocumentSource&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), file_name_(std::move(other.file_name_)) {}

DocumentSource::~DocumentSource() {
  if (fd_ >= 0) ::close(fd_);
}

// ---- names ----------------------------------------------------------------------

std::string recorded_document_name(const std::optional<std::string>& chosen, std::string_view source_file_name) {
  if (chosen && !is_blank(*chosen)) return *chosen;
  if (!source_file_name.empty()) return std::string(source_file_name);
  return "document";
}

std::string stored_document_name(const std::optional<std::string>& chosen, std::string_view source_file_name) {
  if (chosen && !is_blank(*chosen)) {
    const std::string_view name = *chosen;
    // "Plans/devis.pdf" and "Plans\devis.pdf" are both stored as "devis.pdf"; "Plans/" leaves
    // nothing and falls back to the source's name.
    const auto cut = name.find_last_of("/\\");
    const std::string_view last = cut == std::string_view::npos ? name : name.substr(cut + 1);
    // A NUL would end the name on disk short of the recorded path.
    if (!last.empty() && last.find('\0') == std::string_view::npos) return std::string(last);
  }
  if (!source_file_name.empty()) return std::string(source_file_name);
  return "document";
}

std::string contract_document_name(std::string_view source_file_name) {
  if (source_file_name.empty()) return "document.bin";
  return std::string(source_file_name);
}

// Milliseconds are padded, 7 giving "007", so the stamp keeps a fixed width of 14 + 3 digits.
std::string document_timestamp(std::chrono::system_clock::time_point now) {
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return format_local(now, "%Y%m%d%H%M%S") + fmt::format("{:03}", millis);
}

// ---- storing and removing -------------------------------------------------------

Result<StoredDocument> store_document(DocumentSource& source, const fs::path& documents_dir, const RecordFolder& folder,
                                      std::string_view name, std::string_view stamp) {
  // Filled in step by step, so that undo removes just what this call has made so far.
  StoredDocument stored;
  auto undo = [&](std::string message) {
    discard_stored_document(stored);
    return fail(std::move(message));
  };
  fs::path record = documents_dir;
  // One level at a time, to learn which folders are new: create_directory answers false without an
  // error for a folder already there. The documents folder itself must exist beforehand.
  for (const auto& level : {folder.kind, folder.record}) {
    record /= level;
    std::error_code ec;
    const bool made = fs::create_directory(record, ec);
    if (ec) return undo(ec.message());
    if (made) stored.made_folders.push_back(record);
  }

  // Copies that a crash or a kill cut short.
  remove_abandoned_temp_files(record, is_upload_temp_name);
  // Written in the record's own folder so that the final rename stays within one file system.
  auto temp = copy_to_temporary(source, record);
  if (!temp) return undo(std::move(temp).error());
  const std::string stored_name = fitted_name(std::string(stamp) + "_" + std::string(name));
  for (int n = 1; n < 10000; ++n) {
    const fs::path target = candidate(record, stored_name, n);
    auto named = give_final_name(*temp, target);
    if (!named) {
      ::unlink(temp->c_str());
      return undo(std::move(named).error());
    }
    if (*named) {
      sync_record_folder(record);
      // Set only once the copy has its final name; until then undo finds it empty and unlinks
      // nothing.
      stored.path = target;
      return stored;
    }
  }
  ::unlink(temp->c_str());
  return undo(errno_text(EEXIST));
}

// The file goes first, then the folders from the innermost out, since rmdir removes only an empty
// folder. One that another document has entered meanwhile therefore stays.
void discard_stored_document(const StoredDocument& stored) {
  if (!stored.path.empty()) ::unlink(stored.path.c_str());
  for (auto folder = stored.made_folders.rbegin(); folder != stored.made_folders.rend(); ++folder) {
    ::rmdir(folder->c_str());
  }
}

Status remove_document_file(Database& db, std::span<const fs::path> documents_folders, const std::string& file_path,
                            const RecordFolder& folder) {
  FW_TRY_ASSIGN(real, locate_stored_file(file_path, documents_folders, std::array{folder.path()}));
  if (!real) return {};
  // The caller has already deleted its own row, so the count covers the other holders. Contract
  // rows marked deleted count as well, and keep the file.
  FW_TRY_ASSIGN(holders, db.query_one<std::int64_t>(R"sql(
    SELECT (SELECT COUNT(*) FROM work_documents WHERE file_path = ?1)
         + (SELECT COUNT(*) FROM contractor_documents WHERE file_path = ?1)
         + (SELECT COUNT(*) FROM contract_document WHERE file_path = ?1))sql",
                                                    file_path));
  if (holders > 0) return {};
  // ENOENT means that the file went away after it was located, which is the result wanted.
  if (::unlink(real->c_str()) != 0 && errno != ENOENT) return fail(errno_text(errno));
  return {};
}

Result<std::optional<fs::path>> recorded_document_file(Database& db, std::span<const fs::path> documents_folders,
                                                       std::string_view path) {
  // Several records may hold the same path, and each row gives the one folder where its file may
  // lie. Contract documents marked deleted do not count.
  FW_TRY_ASSIGN(folders, db.query_all<RecordedFolder>(R"sql(
    SELECT 'work_documents' AS kind, 'work_' || work_id AS record FROM work_documents WHERE file_path = ?1
    UNION ALL
    SELECT 'contractor_documents', 'contractor_' || contractor_id FROM contractor_documents WHERE file_path = ?1
    UNION ALL
    SELECT 'contract_documents', entity_type || '_' || entity_id FROM contract_document
     WHERE file_path = ?1 AND deleted_at IS NULL)sql",
                                                      path));
  for (const auto& row : folders) {
    const RecordFolder folder{row.kind, row.record};
    auto real = locate_stored_file(path, documents_folders, std::array{folder.path()});
    // A refusal or a missing file for one row does not end the search; when no row passes, the
    // answer is nothing rather than an error.
    if (real && *real) return real;
  }
  return std::optional<fs::path>{};
}

}  // namespace fw
