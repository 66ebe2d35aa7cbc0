/*
 * Prepares the report folder, names the reports and writes each one so that it appears under its
 * final name only when complete. ReportFile carries this out: create opens a uniquely named
 * temporary file, the content goes in through write or through the temporary path, and publish
 * syncs it and links it to a free name. Whatever ends a ReportFile earlier discards the temporary
 * file. prepare_report_dir clears leftovers, which is_report_temp_file recognises by name.
 */
#include "services/report_files.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "services/document_storage_service.hpp"
#include "services/texts/report_files.hpp"
#include "util/dates.hpp"
#include "util/safe_files.hpp"
#include "util/secrets.hpp"
#include "util/text.hpp"

namespace fw {

namespace fs = std::filesystem;

namespace {

std::string report_error(int code, const fs::path& path) { return errno_text(code) + " (" + path_text(path) + ")"; }

// The number goes before the extension: "a.pdf" with n = 2 gives "a (2).pdf", and n = 1 keeps the
// name as given.
fs::path candidate_name(const fs::path& folder, const std::string& name, int n) {
  if (n == 1) return folder / name;
  const fs::path plain(name);
  return folder / (plain.stem().string() + " (" + std::to_string(n) + ")" + plain.extension().string());
}

// Syncing the folder makes the new directory entry durable, which syncing the file alone does not
// ensure. It is best effort: the report already has its name, so a failure here is not reported.
void sync_report_folder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

}  // namespace

Result<fs::path> prepare_report_dir(const std::optional<std::string>& target_dir, Database& db,
                                    const fs::path& default_documents_dir) {
  fs::path folder;
  if (target_dir && !is_blank(*target_dir)) {
    folder = fs::path(trimmed(*target_dir));
    // A relative path would depend on the process's working directory.
    if (!folder.is_absolute()) return fail(std::string(kReportDirNotAbsolute));
  } else {
    FW_TRY_ASSIGN(documents, resolve_documents_base_dir(db, default_documents_dir));
    folder = documents / "reports";
  }
  if (auto made = create_folder(folder); !made) return fail(made.error() + " (" + path_text(folder) + ")");
  // Runs after the folder exists and before the caller creates its own temporary file there.
  remove_abandoned_temp_files(folder, is_report_temp_file);
  return folder;
}

std::string report_generated_line(std::chrono::system_clock::time_point when) {
  return report_generated_text(format_local(when, "%d/%m/%Y %H:%M"));
}

std::string report_file_name(std::string_view stem, std::int64_t key, std::chrono::system_clock::time_point when,
                             std::string_view extension) {
  return fmt::format("{}_{}_{}{}", stem, key, format_local(when, "%Y%m%d_%H%M%S"), extension);
}

std::string report_file_name(std::string_view stem, std::chrono::system_clock::time_point when,
                             std::string_view extension) {
  return fmt::format("{}_{}{}", stem, format_local(when, "%Y%m%d_%H%M%S"), extension);
}

Result<fs::path> write_report_file(const fs::path& folder, std::string name, std::string_view bytes) {
  FW_TRY_ASSIGN(file, ReportFile::create(folder, std::move(name)));
  FW_TRY(file.write(bytes));
  return file.publish();
}

// Tries up to 16 random suffixes, moving on only when the name is taken; other errors, such as a
// missing folder, end it at once. `name` is moved only on success, so the error texts can still
// use it.
Result<ReportFile> ReportFile::create(const fs::path& folder, std::string name) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    FW_TRY_ASSIGN(suffix, random_hex(kReplacingTempDigits));
    fs::path temp = folder / fmt::format("{}.tmp{}", name, suffix);
    // O_EXCL makes the creation fail on an existing name instead of opening another export's file.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      lock_temp_file(fd);
      return ReportFile(folder, std::move(name), std::move(temp), fd);
    }
    if (errno != EEXIST) return fail(report_error(errno, folder / name));
  }
  return fail(report_error(EEXIST, folder / name));
}

// The source gives up its descriptor and temporary path, so its destructor neither closes nor
// unlinks what the new object now owns.
ReportFile::ReportFile(ReportFile&& other) noexcept
    : folder_(std::move(other.folder_)), name_(std::move(other.name_)), temp_(std::move(other.temp_)), fd_(other.fd_) {
  other.fd_ = -1;
  other.temp_.clear();
}

ReportFile::~ReportFile() { discard(); }

// Can be called repeatedly, as the destructor does after publish: the path is cleared and the
// descriptor set to -1 once dealt with.
void ReportFile::discard() {
  if (!temp_.empty()) ::unlink(temp_.c_str());
  temp_.clear();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

Status ReportFile::write(std::string_view bytes) {
  if (auto written = write_all(fd_, bytes); !written) return fail(written.error() + " (" + path_text(temp_) + ")");
  return {};
}

// Ends the object's use whether it succeeds or fails, since each path discards the temporary file;
// it can be called once only.
Result<fs::path> ReportFile::publish() {
  // fsync reaches the file's data whichever descriptor wrote it.
  if (::fsync(fd_) != 0) {
    // Kept before discard(), whose unlink and close may change errno.
    const int error = errno;
    discard();
    return fail(report_error(error, folder_ / name_));
  }
  for (int n = 1; n < 10000; ++n) {
    const fs::path target = candidate_name(folder_, name_, n);
    // link() refuses an existing name, where rename() would replace it.
    if (::link(temp_.c_str(), target.c_str()) == 0) {
      // Removes only the temporary name: the content stays reachable through the link just made.
      // Done before the folder sync, so that one sync covers both changes.
      discard();
      sync_report_folder(folder_);
      return target;
    }
    // Only a taken name leads to the next number; other errors would recur with each candidate.
    const int error = errno;
    if (error != EEXIST) {
      discard();
      return fail(report_error(error, target));
    }
  }
  discard();
  return fail(report_error(EEXIST, folder_ / name_));
}

// Both the stem and the extension must match, so that clearing leftovers spares unrelated files. A
// report with a new stem or extension must be added here, or its abandoned files stay in the
// folder.
bool is_report_temp_file(std::string_view file_name) {
  constexpr std::string_view kStems[] = {"releve_annuel_", "projection_tresorerie_", "simulation_investissement_"};
  if (std::ranges::none_of(kStems, [&](std::string_view stem) { return file_name.starts_with(stem); })) return false;
  for (std::string_view extension : {".csv", ".pdf", ".xlsx"}) {
    if (is_replacing_temp_name(file_name, extension)) return true;
  }
  return false;
}

}  // namespace fw
