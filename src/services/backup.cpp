/*
 * Makes dated copies of the database, checks them and thins out the old ones. The startup run
 * reads the settings, finds the folder, writes the copy, prunes and then records the date,
 * stopping at the first error. A copy gets its final name only once it is synced and has passed
 * its check. The writer and the two clean-up functions are tied by the name patterns, since the
 * clean-up goes by names alone.
 */
#include "services/backup.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

#include "services/config_store.hpp"
#include "services/document_storage_service.hpp"
#include "services/texts/backup.hpp"
#include "util/dates.hpp"
#include "util/safe_files.hpp"
#include "util/secrets.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

// Changing a prefix or suffix leaves files with the earlier names unrecognised, so they would be
// neither pruned nor cleaned up.
constexpr std::string_view kBackupPrefix = "fenwara_backup_";
constexpr std::string_view kBackupSuffix = ".db";
// A copy being written: .fenwara_backup_<YYYYMMDD_HHMMSS>.<16 hex digits>.tmp
constexpr std::string_view kTempPrefix = ".fenwara_backup_";
constexpr std::string_view kTempSuffix = ".tmp";
constexpr std::size_t kTempDigits = 16;

// Accepts "1" and "true" in any letter case. Anything else, such as "yes" or "true" with a space
// around it, means off.
bool read_auto_enabled(const std::optional<std::string>& value) {
  if (!value) return false;
  if (*value == "1") return true;
  if (value->size() != 4) return false;
  std::string lower = *value;
  // The parameter is unsigned char because tolower is undefined for negative values other than
  // EOF.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower == "true";
}

// Closes its descriptor when it goes out of scope.
struct OpenFile {
  explicit OpenFile(int descriptor) : fd(descriptor) {}
  // Not copyable, since two owners would close the same descriptor twice.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { ::close(fd); }
  int fd;
};

Status check_copy(const std::filesystem::path& copy) {
  // Opened read-only, so that the check cannot alter the copy it judges.
  FW_TRY_ASSIGN(db, Database::open(copy.string(), SQLITE_OPEN_READONLY));
  // Read in place: g++ 12 takes a copy of the short text out of its Result for
  // uninitialised at -O2.
  const auto verdict = db.query_one<std::string>("PRAGMA integrity_check");
  if (!verdict) return fail(verdict.error());
  // SQLite answers "ok" for a sound database and otherwise describes the damage, which goes into
  // the error text.
  if (*verdict != "ok") return fail(corrupt_backup_text(*verdict));
  return {};
}

}  // namespace

Result<BackupSettings> read_backup_settings(Database& db) {
  FW_TRY_ASSIGN(enabled, get_config_value(db, "backup_auto_enabled"));
  FW_TRY_ASSIGN(count, get_config_value(db, "backup_retention_count"));
  BackupSettings settings;
  settings.auto_enabled = read_auto_enabled(enabled);
  if (count) {
    // A value that is not a number, or is below 1 such as "0", leaves the default retention count
    // in place.
    if (auto parsed = parse_decimal_i64(*count); parsed && *parsed >= 1) settings.retention_count = *parsed;
  }
  return settings;
}

std::filesystem::path default_backup_folder(const std::filesystem::path& documents) { return documents / "backups"; }

Result<std::filesystem::path> resolve_backup_dir(Database& db, const std::filesystem::path& default_documents_dir,
                                                 const std::optional<std::string>& target_dir) {
  std::filesystem::path folder;
  // A blank target counts as none given and falls back to the documents folder.
  if (target_dir && !is_blank(*target_dir)) {
    folder = std::filesystem::path(trimmed(*target_dir));
  } else {
    FW_TRY_ASSIGN(documents, resolve_documents_base_dir(db, default_documents_dir));
    folder = default_backup_folder(documents);
  }
  // Done for a given folder as well as for the default one, so the caller gets a folder that
  // exists or an error.
  FW_TRY(create_folder(folder));
  return folder;
}

Result<std::filesystem::path> write_backup_file(Database& db, const std::filesystem::path& folder) {
  // Eight digits, an underscore and six digits: the 15 characters that both name checks expect.
  const std::string stamp = format_local(std::chrono::system_clock::now(), "%Y%m%d_%H%M%S");
  const auto final_path = folder / (std::string(kBackupPrefix) + stamp + std::string(kBackupSuffix));
  FW_TRY_ASSIGN(suffix, random_hex(kTempDigits));
  const auto temp_path = folder / (std::string(kTempPrefix) + stamp + "." + suffix + std::string(kTempSuffix));
  // Runs before this call creates its own temporary file, so it cannot meet that one.
  remove_abandoned_backup_files(folder);

  // The copy is made under a temporary name, private from its first byte, and
  // held locked until it has its final name.
  const int fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return fail(errno_text(errno));
  lock_temp_file(fd);
  // Declared right after the open, so that every return below closes the descriptor.
  const OpenFile held(fd);
  // For failures before the copy has its final name: removes the temporary file and passes the
  // message on.
  auto discard = [&](std::string message) {
    ::unlink(temp_path.c_str());
    return fail(std::move(message));
  };

  // VACUUM INTO accepts an existing target only when it is empty, as the file just created is.
  // SQLite refuses VACUUM inside a transaction, so the caller must not have one open.
  if (auto done = db.exec("VACUUM INTO ?1", temp_path.string()); !done) return discard(done.error());
  ::chmod(temp_path.c_str(), 0600);
  // Synced before the final name is given, so that a crash does not leave that name on data that
  // never reached the disk.
  if (auto synced = sync_file(temp_path); !synced) return discard(synced.error());
  if (auto checked = check_copy(temp_path); !checked) return discard(checked.error());
  // A copy never replaces another.
  auto linked = link_new_file(temp_path, final_path);
  // Two backups within the same second share a final name: the second finds it taken and fails
  // with the EEXIST text.
  if (!linked || !*linked) return fail((linked ? errno_text(EEXIST) : linked.error()) + ": " + final_path.string());
  return final_path;
}

// Pruning deletes by this test, so it must stay strict enough to spare other files in the folder.
// It checks the shape only: a month of 99 would pass.
bool is_backup_file(const std::string& file_name) {
  // fenwara_backup_ + YYYYMMDD_HHMMSS + .db
  if (file_name.size() != kBackupPrefix.size() + 15 + kBackupSuffix.size()) return false;
  if (!file_name.starts_with(kBackupPrefix) || !file_name.ends_with(kBackupSuffix)) return false;
  const std::string_view stamp = std::string_view(file_name).substr(kBackupPrefix.size(), 15);
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    // In "20240305_142530" index 8 is the underscore and the other places are digits.
    const bool ok = i == 8 ? stamp[i] == '_' : std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
    if (!ok) return false;
  }
  return true;
}

bool is_backup_temp_file(std::string_view file_name) {
  // The length is tested first, which keeps the substr calls below within the name.
  if (file_name.size() != kTempPrefix.size() + 15 + 1 + kTempDigits + kTempSuffix.size()) return false;
  if (!file_name.starts_with(kTempPrefix) || !file_name.ends_with(kTempSuffix)) return false;
  const std::string_view stamp = file_name.substr(kTempPrefix.size(), 15);
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool ok = i == 8 ? stamp[i] == '_' : std::isdigit(static_cast<unsigned char>(stamp[i])) != 0;
    if (!ok) return false;
  }
  const std::string_view rest = file_name.substr(kTempPrefix.size() + 15, 1 + kTempDigits);
  // Uppercase hex digits are refused.
  return rest[0] == '.' && rest.substr(1).find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

void remove_abandoned_backup_files(const std::filesystem::path& folder) {
  remove_abandoned_temp_files(folder, is_backup_temp_file);
}

Status prune_backups(const std::filesystem::path& folder, std::int64_t keep,
                     const std::filesystem::path& just_written) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return fail(ec.message());
  std::vector<std::filesystem::path> copies;
  // Stepped with an error code: the range-for form throws when a step fails.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::error_code entry_ec;
    // An entry that cannot be examined is skipped; its own error code keeps it from ending the
    // listing.
    if (!it->is_regular_file(entry_ec) || entry_ec) continue;
    if (!is_backup_file(it->path().filename().string())) continue;
    copies.push_back(it->path());
  }
  // Nothing has been deleted yet: a partial list could miss the newest copies and keep the wrong
  // ones.
  if (ec) return fail(ec.message());
  // The names hold the time: sorting them as text sorts by time, newest first.
  std::sort(copies.begin(), copies.end(),
            [](const auto& a, const auto& b) { return a.filename().string() > b.filename().string(); });
  // At least one copy stays, even for a count of 0 or less. With 3 to keep and 5 found, indexes 3
  // and 4 are removed.
  const auto kept = static_cast<std::size_t>(std::max<std::int64_t>(keep, 1));
  for (std::size_t i = kept; i < copies.size(); ++i) {
    // If the clock was set back, the new copy can sort among the old ones. It is spared all the
    // same, and one copy more than the count then remains.
    if (!just_written.empty() && copies[i] == just_written) continue;
    std::error_code remove_ec;
    // A copy that cannot be removed is no error; the next pruning finds it again.
    std::filesystem::remove(copies[i], remove_ec);
  }
  return {};
}

Result<std::optional<std::filesystem::path>> run_startup_backup(Database& db,
                                                                const std::filesystem::path& default_documents_dir) {
  using Found = std::optional<std::filesystem::path>;
  FW_TRY_ASSIGN(settings, read_backup_settings(db));
  if (!settings.auto_enabled) return Found{};
  const std::string today = local_today();
  FW_TRY_ASSIGN(last_run, get_config_value(db, "backup_last_run_date"));
  // At most one recorded run per local day.
  if (last_run && *last_run == today) return Found{};
  FW_TRY_ASSIGN(folder, resolve_backup_dir(db, default_documents_dir, std::nullopt));
  FW_TRY_ASSIGN(copy, write_backup_file(db, folder));
  FW_TRY(prune_backups(folder, settings.retention_count, copy));
  // Written last, so that a failed run is tried again at the next call. If only the pruning
  // failed, that call makes a further copy.
  FW_TRY(put_config_value(db, "backup_last_run_date", today));
  return Found(copy);
}

}  // namespace fw
