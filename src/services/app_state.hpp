#pragma once
// The one application state: the default documents folder and the one
// database connection behind the program's only lock.

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string_view>
#include <utility>

#include "services/mail_queue.hpp"
#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

inline constexpr std::string_view kPoisonedLockText = "poisoned lock: another task failed inside";

// Hands a URL, a file or a folder to the desktop's default handler; the
// platform layer installs it, tests put a recorder in its place.
using Launcher = std::function<Status(std::string_view target)>;

struct AppState {
  AppState(std::filesystem::path documents_dir, std::filesystem::path data_dir_, Database db)
      : default_documents_dir(std::move(documents_dir)), data_dir(std::move(data_dir_)), connection(std::move(db)) {}

  std::filesystem::path default_documents_dir;
  // The application data folder (holds the database and the installation's key file).
  std::filesystem::path data_dir;

  std::mutex mutex;
  Database connection;
  bool poisoned = false;  // set when a holder left by an exception

  // The desktop's opener; empty where there is none.
  Launcher launch;

  // Whether the application password has been entered in this process.
  std::atomic<bool> unlocked{false};

  // Whether a password is stored, as the lock check last read it, and the
  // connection's count of changed rows then; read again once anything was
  // written. Both under the connection's lock.
  bool password_stored = false;
  std::int64_t password_read_at_changes = -1;

  // The turns of the mail commands, and the server last found silent.
  MailQueue mail_queue;
};

// Exclusive use of the connection until the guard goes; a holder that leaves
// by an exception poisons the lock for every later command.
class ConnectionGuard {
 public:
  explicit ConnectionGuard(AppState& state)
      : state_(&state), lock_(state.mutex), exceptions_(std::uncaught_exceptions()) {}
  ConnectionGuard(ConnectionGuard&& other) noexcept
      : state_(other.state_), lock_(std::move(other.lock_)), exceptions_(other.exceptions_) {}
  ConnectionGuard& operator=(ConnectionGuard&&) = delete;
  ~ConnectionGuard() {
    if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_) state_->poisoned = true;
  }

  Database* operator->() const { return &state_->connection; }
  Database& operator*() const { return state_->connection; }

  // Lets the connection go during long work that does not use it.
  void release() { lock_.unlock(); }
  // Takes it again; fails when another holder poisoned it meanwhile.
  Status reacquire() {
    lock_.lock();
    if (state_->poisoned) {
      lock_.unlock();
      return fail(std::string(kPoisonedLockText));
    }
    return {};
  }

 private:
  AppState* state_;
  std::unique_lock<std::mutex> lock_;
  int exceptions_;
};

inline Result<ConnectionGuard> lock_connection(AppState& state) {
  ConnectionGuard guard(state);
  if (state.poisoned) {
    guard.release();
    return fail(std::string(kPoisonedLockText));
  }
  return guard;
}

}  // namespace fw
