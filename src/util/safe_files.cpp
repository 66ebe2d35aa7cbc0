/*
 * Durable file writes, moves and reads built directly on POSIX descriptors. A replacing write
 * takes a locked temporary file from open_replacing_temp, fills it, syncs it, renames it and then
 * syncs the folder; the order matters, since a rename before the sync could leave the target's
 * name on bytes not yet on disk. ReplacingBatch splits that path: add() stops after the write and
 * commit() does the rest for the whole batch. The flock taken on a temporary file links the
 * writers to remove_abandoned_temp_files, which deletes only what it can lock itself.
 */
#include "util/safe_files.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <system_error>
#include <thread>

#include "util/secrets.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

// Taking the code as an argument reads errno before the conversions here can change it.
std::string os_error(int code, const std::filesystem::path& path) {
  return errno_text(code) + " (" + path_text(path) + ")";
}

// Owns one descriptor; a negative number from a failed open is held but not closed. Copies are
// forbidden because two owners would close the same number twice, the second time perhaps on a
// file opened since.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now and reports a failed close, which can carry a late write error.
  int close() {
    const int rc = ::close(fd_);
    // Cleared even when the close failed: Linux has released the number by then, and a second
    // close in the destructor could hit another thread's file.
    fd_ = -1;
    return rc;
  }

 private:
  int fd_;
};

// Flushes a folder's entries, so that a name just made in it survives a crash;
// best effort.
void sync_folder(const std::filesystem::path& folder) {
  // A failure is not reported, because callers come here once the file already has its new name.
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// write_all with the path in its error.
Status write_all_to(int fd, std::string_view bytes, const std::filesystem::path& path) {
  auto written = write_all(fd, bytes);
  if (!written) return fail(written.error() + " (" + path_text(path) + ")");
  return {};
}

// With n = 2, "a.pdf" becomes "a (2).pdf" and "a.tar.gz" becomes "a.tar (2).gz", as only the last
// extension is set apart.
std::filesystem::path candidate_name(const std::filesystem::path& folder, const std::filesystem::path& name, int n) {
  if (n == 1) return folder / name;
  return folder / (name.stem().string() + " (" + std::to_string(n) + ")" + name.extension().string());
}

// Copies `source` to a new file `target` (which must not exist) and syncs it.
// Answers EEXIST through `taken` so that the caller can try the next name.
Status copy_new_file(const std::filesystem::path& source, const std::filesystem::path& target, bool& taken) {
  taken = false;
  Fd in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.get() < 0) return fail(os_error(errno, source));
  struct stat info {};
  if (::fstat(in.get(), &info) != 0) return fail(os_error(errno, source));
  // O_EXCL makes the kernel refuse an existing name in the same step as the creation, so no other
  // process can slip a file in between. The source's permission bits are passed on, less the
  // umask.
  Fd out(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777));
  if (out.get() < 0) {
    if (errno == EEXIST) {
      taken = true;
      return {};
    }
    return fail(os_error(errno, target));
  }
  // Usable only from here on, when the target is known to be this call's own file. Callers build
  // the message first, so the unlink cannot change the errno it reports.
  auto undo = [&](std::string message) {
    ::unlink(target.c_str());
    return fail(std::move(message));
  };
  char buffer[64 * 1024];
  while (true) {
    const ssize_t n = ::read(in.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return undo(os_error(errno, source));
    }
    if (n == 0) break;
    if (auto written = write_all_to(out.get(), std::string_view(buffer, static_cast<std::size_t>(n)), target);
        !written) {
      return undo(written.error());
    }
  }
  // The caller deletes the source after this, so the copy must be on disk and its close checked.
  // When fsync fails the close is skipped and the destructor does it.
  if (::fsync(out.get()) != 0 || out.close() != 0) return undo(os_error(errno, target));
  return {};
}

// A plain carrier without a destructor: whoever receives it must close the descriptor and rename
// or unlink the path.
struct ReplacingTemp {
  std::filesystem::path path;
  int fd;
};

// Creates the target's folder and a new temporary file beside the target,
// locked as one being written.
Result<ReplacingTemp> open_replacing_temp(const std::filesystem::path& target) {
  const auto folder = target.parent_path();
  std::error_code ec;
  if (!folder.empty()) {
    std::filesystem::create_directories(folder, ec);
    if (ec) return fail(ec.message() + " (" + path_text(folder) + ")");
  }
  std::filesystem::path temp;
  int fd = -1;
  // Only a name already in use leads to another draw; any other error ends the attempts at once.
  for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
    FW_TRY_ASSIGN(suffix, random_hex(kReplacingTempDigits));
    temp = target;
    // The suffix follows the whole name, so the temporary file lies in the target's folder and the
    // later rename stays within one file system.
    temp += ".tmp" + suffix;
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) return fail(os_error(errno, target));
  }
  if (fd < 0) return fail(os_error(EEXIST, temp));
  lock_temp_file(fd);
  return ReplacingTemp{std::move(temp), fd};
}

}  // namespace

Status write_file_replacing(const std::filesystem::path& target, std::string_view bytes) {
  const auto folder = target.parent_path();
  FW_TRY_ASSIGN(opened, open_replacing_temp(target));
  const auto& temp = opened.path;
  // A flock belongs to the open file description, which dup shares: this descriptor can be closed
  // and checked while the duplicate keeps the lock.
  Fd file(opened.fd);
  // The lock outlives the checked close, until the temporary name is gone.
  const Fd lock_holder(::dup(opened.fd));
  auto undo = [&](std::string message) {
    ::unlink(temp.c_str());
    return fail(std::move(message));
  };
  if (auto written = write_all_to(file.get(), bytes, target); !written) return undo(written.error());
  if (::fsync(file.get()) != 0 || file.close() != 0) return undo(os_error(errno, target));
  // Until this call succeeds the target's name still leads to its earlier file, which is why undo
  // has only the temporary name to remove.
  if (::rename(temp.c_str(), target.c_str()) != 0) return undo(os_error(errno, target));
  sync_folder(folder.empty() ? std::filesystem::path(".") : folder);
  return {};
}

namespace {

// The threads that wait on a batch's syncs together.
constexpr std::size_t kSyncThreads = 16;

}  // namespace

// Finds only files added since the last commit(), which empties the list. Each name is unlinked
// before its descriptor is closed, so the lock covers the file for as long as it can be found.
ReplacingBatch::~ReplacingBatch() {
  for (const auto& file : pending_) {
    ::unlink(file.temp.c_str());
    ::close(file.fd);
  }
}

Status ReplacingBatch::add(const std::filesystem::path& target, std::string_view bytes) {
  FW_TRY_ASSIGN(opened, open_replacing_temp(target));
  auto temp = std::move(opened.path);
  const int fd = opened.fd;
  // Nothing owns the raw descriptor until it is in pending_, so this path cleans up by hand. Files
  // added earlier stay in the batch.
  if (auto written = write_all_to(fd, bytes, target); !written) {
    ::unlink(temp.c_str());
    ::close(fd);
    return written;
  }
  // Each pending file keeps a descriptor open until commit() or destruction, so the process's
  // limit on open files bounds the size of a batch.
  pending_.push_back(Pending{target, std::move(temp), fd});
  return {};
}

std::vector<Status> ReplacingBatch::commit() {
  // Each status starts as a success and is overwritten only on failure; the index is the same as
  // in pending_.
  std::vector<Status> outcomes(pending_.size());
  // Every file's writing starts at once; then several threads wait on the
  // files' syncs together, which the file system's journal commits as a group
  // (one sync after the other costs a commit each).
  for (const auto& file : pending_) ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
  // One slot per file, written by the one thread that drew its index, so no lock is needed. The
  // slots are read after the joins. errno is per thread and has to be saved by the thread that got
  // it.
  std::vector<int> sync_errors(pending_.size(), 0);
  {
    std::atomic<std::size_t> next{0};
    auto sync_some = [&] {
      for (std::size_t i = next++; i < pending_.size(); i = next++) {
        if (::fdatasync(pending_[i].fd) != 0) sync_errors[i] = errno;
      }
    };
    // The calling thread syncs too, hence one helper fewer: 40 files give 15 helpers, one file
    // gives none. An empty batch subtracts 0, as 0 - 1 would wrap to a huge unsigned count.
    const std::size_t helpers = std::min<std::size_t>(kSyncThreads, pending_.size()) - (pending_.empty() ? 0 : 1);
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < helpers; ++t) threads.emplace_back(sync_some);
    sync_some();
    for (auto& thread : threads) thread.join();
  }
  std::vector<std::filesystem::path> folders;
  for (std::size_t i = 0; i < pending_.size(); ++i) {
    auto& file = pending_[i];
    const bool synced = sync_errors[i] == 0;
    // A file whose sync failed is not renamed, so its target keeps the earlier contents; the other
    // files go on. errno is the rename's only when the sync succeeded, hence the choice in the
    // message.
    if (!synced || ::rename(file.temp.c_str(), file.target.c_str()) != 0) {
      outcomes[i] = fail(os_error(synced ? errno : sync_errors[i], file.target));
      ::unlink(file.temp.c_str());
    } else {
      auto folder = file.target.parent_path();
      if (folder.empty()) folder = ".";
      if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(std::move(folder));
    }
    // The lock holds until the temporary name is gone.
    ::close(file.fd);
  }
  // Emptied so that the destructor does not close these descriptor numbers again.
  pending_.clear();
  for (const auto& folder : folders) sync_folder(folder);
  return outcomes;
}

Result<std::filesystem::path> move_file_into(const std::filesystem::path& source, const std::filesystem::path& folder) {
  const auto name = source.filename();
  // A path ending in a slash has no file name to keep.
  if (name.empty()) return fail(os_error(EINVAL, source));
  for (int n = 1; n < 10000; ++n) {
    const auto target = candidate_name(folder, name, n);
    // Tests the name and moves the file in one step, so a file created meanwhile is not
    // overwritten. A taken name moves on to the next n.
    if (::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
      sync_folder(folder);
      return target;
    }
    int error = errno;
    if (error == EEXIST) continue;
    if (error == EINVAL || error == ENOSYS) {
      // No RENAME_NOREPLACE on this file system: a hard link refuses an existing name as well.
      if (::link(source.c_str(), target.c_str()) == 0) {
        // If the old name cannot be dropped, the new one is removed, so the file does not stay
        // under both.
        if (::unlink(source.c_str()) != 0) {
          error = errno;
          ::unlink(target.c_str());
          return fail(os_error(error, source));
        }
        sync_folder(folder);
        return target;
      }
      error = errno;
      if (error == EEXIST) continue;
    }
    // Reached with the error of the rename or of the link; only a move across file systems goes on
    // to the copy.
    if (error != EXDEV) return fail(os_error(error, source));

    bool taken = false;
    FW_TRY(copy_new_file(source, target, taken));
    if (taken) continue;
    // The new name is synced before the source is removed, so a crash between the two leaves two
    // copies rather than none.
    sync_folder(folder);
    if (::unlink(source.c_str()) != 0) {
      error = errno;
      ::unlink(target.c_str());
      return fail(os_error(error, source));
    }
    return target;
  }
  return fail(os_error(EEXIST, folder / name));
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

std::string errno_text(int error) { return std::system_category().message(error); }

Status write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    // A write may take only part: 60 bytes of 100 leave the last 40 for the next pass.
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t max_bytes) {
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.get() < 0) return fail(errno_text(errno));
  std::string bytes;
  char buffer[64 * 1024];
  while (true) {
    const ssize_t n = ::read(file.get(), buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    if (n == 0) return bytes;
    // Written as a subtraction because adding to the size could overflow with the default limit;
    // the size held never exceeds max_bytes, so it cannot wrap. With a limit of 100 and 90 bytes
    // held, 10 more pass and 11 are refused.
    if (static_cast<std::size_t>(n) > max_bytes - bytes.size()) return fail(errno_text(EFBIG));
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

Status sync_file(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return fail(errno_text(errno));
  const int rc = ::fsync(fd);
  // Saved before the close, which may overwrite errno.
  const int error = errno;
  ::close(fd);
  if (rc != 0) return fail(errno_text(error));
  return {};
}

Result<bool> link_new_file(const std::filesystem::path& temp, const std::filesystem::path& target) {
  // link() refuses an existing name, where rename() would replace it.
  const int linked = ::link(temp.c_str(), target.c_str());
  const int error = errno;
  ::unlink(temp.c_str());
  if (linked != 0) {
    // A taken name is an answer for the caller, not an error.
    if (error == EEXIST) return false;
    return fail(errno_text(error));
  }
  sync_folder(target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path());
  return true;
}

bool is_replacing_temp_name(std::string_view name, std::string_view target_suffix) {
  const std::string_view marker = ".tmp";
  const std::size_t tail = target_suffix.size() + marker.size() + kReplacingTempDigits;
  // For the suffix ".json" the tail is 5 + 4 + 8 = 17 bytes: "a.json.tmp0123abcd" has 18 and can
  // pass, while a name of just the tail has nothing before the suffix and is refused.
  if (name.size() <= tail) return false;
  const std::string_view end = name.substr(name.size() - tail);
  if (!end.starts_with(target_suffix) || end.substr(target_suffix.size(), marker.size()) != marker) return false;
  const std::string_view digits = end.substr(target_suffix.size() + marker.size());
  return digits.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

// The kernel drops the lock when the last duplicate closes, even if the process is killed, which
// is how a leftover is told from a file in use. It does not wait, and a refusal is ignored.
void lock_temp_file(int fd) { ::flock(fd, LOCK_EX | LOCK_NB); }

void remove_abandoned_temp_files(const std::filesystem::path& folder,
                                 const std::function<bool(std::string_view)>& is_temp) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  // Stepped with an error code: the range-for form throws when a step fails.
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const auto& path = it->path();
    if (!is_temp(path.filename().native())) continue;
    std::error_code entry_ec;
    // is_regular_file follows links, so links are excluded separately. The entry has its own error
    // code: a failure here skips one file without ending the loop.
    if (!it->is_regular_file(entry_ec) || it->is_symlink(entry_ec) || entry_ec) continue;
    // A writer holds its temporary file locked: only a file nobody holds is left over.
    const Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0 || ::flock(file.get(), LOCK_EX | LOCK_NB) != 0) continue;
    ::unlink(path.c_str());
  }
}

Status create_folder(const std::filesystem::path& folder) {
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) return fail(ec.message());
  return {};
}

}  // namespace fw
