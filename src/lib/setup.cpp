#include "lib/setup.hpp"

#include <fcntl.h>
#include <malloc.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <iostream>

#include "db/database.hpp"
#include "lib/texts.hpp"
#include "services/backup.hpp"
#include "services/document_storage_service.hpp"
#include "util/safe_files.hpp"

namespace fw {

namespace {

std::atomic<FatalMessageHook> fatal_message_hook{nullptr};

Status create_private_dir(const std::filesystem::path& folder) {
  FW_TRY(create_folder(folder));
  ::chmod(folder.c_str(), 0700);
  return {};
}

// A new database file is private to the user from its first byte.
void prepare_database_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
}

// Temporary files of copies and receipts that a crash or a kill cut short,
// in the folders in effect; an unreadable setting leaves them for later.
void remove_abandoned_files(Database& db, const std::filesystem::path& default_documents) {
  const auto configured = read_documents_base_dir(db);
  if (!configured) return;
  const auto documents = *configured ? **configured : default_documents;
  remove_abandoned_backup_files(default_backup_folder(documents));
  remove_abandoned_receipt_files(receipts_folder(documents));
}

}  // namespace

void tune_allocator() {
  // Freed memory stays with the process up to this much: without it glibc
  // hands pages back (and flushes them) after nearly every receipt drawn.
  mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
  // Setting the trim threshold fixes the mmap threshold at 128 KiB: every list
  // of a large statement would then get fresh pages, faulted in one by one.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
  // SQLite counts its allocations under a lock at every one, for statistics
  // the program never reads; before its first use, so that it takes effect.
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

void set_fatal_message_hook(FatalMessageHook hook) { fatal_message_hook = hook; }

void fatal_stop(const std::string& message) {
  std::cerr << message << std::endl;
  if (const FatalMessageHook hook = fatal_message_hook.exchange(nullptr)) hook(message);
  std::_Exit(kFatalExitCode);
}

Result<std::unique_ptr<AppState>> setup_app(PlatformFolders platform) {
  tune_allocator();
  auto& data_dir = platform.data_dir;
  if (!data_dir) fatal_stop(data_dir_failed_text(data_dir.error()));
  FW_TRY(create_private_dir(*data_dir));

  const auto& documents = platform.documents_dir;
  const std::filesystem::path documents_dir = documents ? *documents / "Fenwara" : *data_dir / "Fenwara";
  FW_TRY(create_folder(documents_dir));

  const auto db_path = *data_dir / "fenwara.db";
  prepare_database_file(db_path);
  auto db = db::open_database(db_path);
  if (!db) fatal_stop(database_init_failed_text(db.error()));
  ::chmod(db_path.c_str(), 0600);

  remove_abandoned_files(*db, documents_dir);
  // Known from the start, so that files filed there stay found once the
  // setting moves on; a failure here is made good at the folder's next use.
  if (auto recorded = record_documents_folder_in_effect(*db, documents_dir); !recorded) {
    std::cerr << "Documents folder not recorded: " << recorded.error() << std::endl;
  }
  auto state = std::make_unique<AppState>(documents_dir, *data_dir, std::move(*db));
  state->launch = std::move(platform.launch);
  return state;
}

void run_daily_backup(AppState& state) {
  auto db = lock_connection(state);
  auto backup = db ? run_startup_backup(**db, state.default_documents_dir)
                   : Result<std::optional<std::filesystem::path>>(fail(db.error()));
  if (!backup) std::cerr << "Auto-backup skipped: " << backup.error() << std::endl;
}

}  // namespace fw
