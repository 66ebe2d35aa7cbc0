/*
 * Guards the application with one optional password, stored as a bcrypt text, and keeps the
 * default folders for backups and reports. Failed attempts, the time of the last one and the end
 * of the current lock are kept in the configuration table, so restarting does not clear them. A
 * check first drops stale failures, then honours a running lock, and only then compares the
 * password and updates the counters, all in one transaction. Success, or saving a password, clears
 * the counters and marks the application state as unlocked.
 */
#include "commands/configuration.hpp"

#include <crypt.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <memory>

#include "services/audit_service.hpp"
#include "services/config_store.hpp"
#include "services/texts/configuration.hpp"
#include "util/safe_files.hpp"
#include "util/secrets.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

constexpr std::string_view kHashKey = "app_password_hash";
constexpr std::string_view kFailCountKey = "app_password_fail_count";
constexpr std::string_view kLastFailKey = "app_password_last_fail_at";
constexpr std::string_view kLockedUntilKey = "app_password_locked_until";

constexpr std::int64_t kFreeFailures = 2;
constexpr std::int64_t kFirstLockSeconds = 10;
constexpr std::int64_t kLongestLockSeconds = 43'200;
// Longer than the longest lock of 43,200 seconds, so with a steady clock a lock runs out before
// its failures are forgotten.
constexpr std::int64_t kForgetAfterSeconds = 86'400;
// The cost is a power of two, so 10 means 1024 rounds. It is written into each hash and read back
// from there, so changing it affects new passwords only and older hashes still verify.
constexpr int kBcryptCost = 10;

// Wall clock, not a steady one, because the times are stored and compared across runs.
std::int64_t unix_now() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

void log_security(Database& db, std::string_view action, const std::string& details) {
  log_audit(db, action, "security", std::nullopt, "app_unlock", details);
}

// The bcrypt text form of version 2b with a fresh 16-byte salt.
Result<std::string> hash_password(const std::string& password) {
  char setting[CRYPT_GENSALT_OUTPUT_SIZE];
  // No random bytes given: libxcrypt draws the salt from the system's secure source.
  if (!crypt_gensalt_rn("$2b$", kBcryptCost, nullptr, 0, setting, sizeof setting)) {
    return fail(salt_failed_text(errno_text(errno)));
  }
  // The work area of libxcrypt is tens of kilobytes, hence the heap instead of the stack.
  auto data = std::make_unique<crypt_data>();
  const char* hash = crypt_rn(password.c_str(), setting, data.get(), sizeof *data);
  // libxcrypt can report failure by a null pointer or by a text starting with an asterisk, so both
  // are tested.
  if (!hash || hash[0] == '*') return fail(hash_failed_text(errno_text(errno)));
  // `hash` points into the work area, so it is copied before that area is wiped.
  std::string out(hash);
  explicit_bzero(data.get(), sizeof *data);
  return out;
}

bool is_bcrypt_text(std::string_view hash) {
  // A bcrypt text is 7 characters of prefix and cost, 22 of salt and 31 of digest, 60 in all.
  return hash.size() == 60 && (hash.starts_with("$2b$") || hash.starts_with("$2a$") || hash.starts_with("$2y$"));
}

// A wrong password is a false result, whereas an unusable stored text is an error, which callers
// must not count as a failed attempt.
Result<bool> password_matches(const std::string& password, const std::string& stored) {
  // Only a bcrypt text is accepted: another crypt method would accept a weaker hash.
  if (!is_bcrypt_text(stored)) return fail(std::string(kUnreadableHashText));
  auto data = std::make_unique<crypt_data>();
  // The stored text serves as the setting: its prefix, cost and salt are reused, so the right
  // password reproduces the whole text.
  const char* hash = crypt_rn(password.c_str(), stored.c_str(), data.get(), sizeof *data);
  if (!hash || hash[0] == '*') return fail(unreadable_hash_text(errno_text(errno)));
  const bool same = same_secret(hash, stored);
  explicit_bzero(data.get(), sizeof *data);
  return same;
}

// An absent value becomes 0, a time long past, which callers read as no lock.
Result<std::int64_t> locked_until(Database& db) {
  FW_TRY_ASSIGN(value, get_config_i64(db, kLockedUntilKey));
  return value.value_or(0);
}

AppPasswordGuardStatus blocked_status(std::int64_t seconds) { return {false, true, 0, seconds}; }

// Deletes the three failure counters, in one statement each.
Status reset_password_failures(Database& db) {
  FW_TRY(delete_config_value(db, kFailCountKey));
  FW_TRY(delete_config_value(db, kLockedUntilKey));
  FW_TRY(delete_config_value(db, kLastFailKey));
  return {};
}

}  // namespace

// The third failure costs 10 seconds and each further one doubles it: 20 for the fourth, 40,960
// for the fifteenth, then the ceiling of 43,200 from the sixteenth. The shift stops at 20, which
// keeps the product far from overflow whatever the count.
std::int64_t lockout_seconds(std::int64_t failures) {
  const std::int64_t shift = std::clamp<std::int64_t>(failures - 3, 0, 20);
  return std::min(kFirstLockSeconds << shift, kLongestLockSeconds);
}

// Can delete as well as read, so callers run it in a write transaction and must commit for the
// clearing to last. Failures are forgotten once 86,400 seconds have passed since the last one, or
// when its time is absent or not positive.
Result<std::int64_t> current_failure_count(Database& db, std::int64_t now) {
  FW_TRY_ASSIGN(count, get_config_i64(db, kFailCountKey));
  if (!count || *count <= 0) return 0;
  FW_TRY_ASSIGN(last_fail, get_config_i64(db, kLastFailKey));
  const std::int64_t last = last_fail.value_or(0);
  // A failure stamped in the future still counts.
  if (last <= 0 || (now > last && now - last >= kForgetAfterSeconds)) {
    FW_TRY(reset_password_failures(db));
    return 0;
  }
  return *count;
}

Result<AppPasswordGuardStatus> verify_app_password_at(AppState& state, const std::string& password, std::int64_t now) {
  // bcrypt reads a C string: a NUL would cut the password short.
  if (password.find('\0') != std::string::npos) return fail(std::string(kPasswordHasNul));
  FW_TRY_ASSIGN(db, lock_connection(state));
  // The write lock is taken before the counters are read, so two attempts cannot both read the
  // same count and record a single failure.
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY_ASSIGN(stored, get_config_value(*db, kHashKey));
  // With no password stored there is nothing to match: the answer is a refusal without a lock, and
  // the unlocked state is left untouched.
  if (!stored) return AppPasswordGuardStatus{false, false, kFreeFailures, 0};

  FW_TRY_ASSIGN(failures, current_failure_count(*db, now));
  // Must follow the failure count, which may just have deleted this value along with stale
  // failures.
  FW_TRY_ASSIGN(lock_end, locked_until(*db));
  // During a lock the password is not even compared, and the attempt neither raises the count nor
  // extends the lock.
  if (lock_end > now) {
    const std::int64_t left = lock_end - now;
    log_security(*db, "AUTH_BLOCKED", "blocked_seconds_remaining=" + std::to_string(left));
    FW_TRY(tx.commit());
    return blocked_status(left);
  }

  FW_TRY_ASSIGN(matches, password_matches(password, *stored));
  if (matches) {
    if (failures > 0) log_security(*db, "AUTH_SUCCESS", "after_fail_count=" + std::to_string(failures));
    FW_TRY(reset_password_failures(*db));
    FW_TRY(tx.commit());
    // Set only after the commit, so a failed write does not leave the application unlocked.
    state.unlocked = true;
    return AppPasswordGuardStatus{true, false, kFreeFailures, 0};
  }

  const std::int64_t n = failures < std::numeric_limits<std::int64_t>::max() ? failures + 1 : failures;
  FW_TRY(put_config_value(*db, kFailCountKey, std::to_string(n)));
  FW_TRY(put_config_value(*db, kLastFailKey, std::to_string(now)));
  // Failure 1 leaves one free attempt and failure 2 leaves none, yet neither locks; failure 3 goes
  // on to the lock below.
  if (n <= kFreeFailures) {
    const std::int64_t remaining = std::max<std::int64_t>(kFreeFailures - n, 0);
    FW_TRY(delete_config_value(*db, kLockedUntilKey));
    log_security(*db, "AUTH_FAIL",
                 "fail_count=" + std::to_string(n) + ",remaining_before_lock=" + std::to_string(remaining));
    FW_TRY(tx.commit());
    return AppPasswordGuardStatus{false, false, remaining, 0};
  }
  const std::int64_t lock = lockout_seconds(n);
  FW_TRY(put_config_value(*db, kLockedUntilKey, std::to_string(now + lock)));
  log_security(*db, "AUTH_LOCKOUT", "fail_count=" + std::to_string(n) + ",lock_seconds=" + std::to_string(lock));
  FW_TRY(tx.commit());
  return blocked_status(lock);
}

Result<AppPasswordGuardStatus> get_app_password_guard_status_at(AppState& state, std::int64_t now) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY_ASSIGN(failures, current_failure_count(*db, now));
  FW_TRY_ASSIGN(lock_end, locked_until(*db));
  FW_TRY(tx.commit());
  const bool blocked = lock_end > now;
  return AppPasswordGuardStatus{false, blocked, std::max<std::int64_t>(kFreeFailures - failures, 0),
                                blocked ? lock_end - now : 0};
}

Result<void> save_app_password(AppState& state, std::string password) {
  if (password.find('\0') != std::string::npos) return fail(std::string(kPasswordHasNul));
  std::optional<std::string> hash;
  // Blanks around a password are part of it; only a blank one removes protection.
  if (!is_blank(password)) {
    // Hashing is slow on purpose, so it is done before the connection is locked, and a hashing
    // failure leaves the old password in place.
    FW_TRY_ASSIGN(made, hash_password(password));
    hash = std::move(made);
  }
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  if (hash) {
    FW_TRY(put_config_value(*db, kHashKey, *hash));
  } else {
    FW_TRY(delete_config_value(*db, kHashKey));
  }
  // Old failures do not carry over to the new password; in the same transaction, the hash and the
  // counters change together.
  FW_TRY(reset_password_failures(*db));
  FW_TRY(tx.commit());
  // Whoever could save the password is already past the lock.
  state.unlocked = true;
  return {};
}

Result<AppPasswordGuardStatus> verify_app_password(AppState& state, std::string password) {
  return verify_app_password_at(state, password, unix_now());
}

Result<AppPasswordGuardStatus> get_app_password_guard_status(AppState& state) {
  return get_app_password_guard_status_at(state, unix_now());
}

Result<bool> is_app_password_enabled(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(stored, get_config_value(*db, kHashKey));
  return stored.has_value();
}

// ---- default folders ---------------------------------------------------------

Result<UiPathsConfig> get_ui_paths_config(AppState& state) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(backup_dir, get_config_value(*db, "backup_target_dir"));
  FW_TRY_ASSIGN(report_dir, get_config_value(*db, "report_export_dir"));
  return UiPathsConfig{std::move(backup_dir), std::move(report_dir)};
}

// Both folders are written in one transaction, so an error on the second also undoes the first.
Result<void> save_ui_paths_config(AppState& state, std::optional<std::string> backup_dir,
                                  std::optional<std::string> report_dir) {
  FW_TRY_ASSIGN(db, lock_connection(state));
  FW_TRY_ASSIGN(tx, db->begin_immediate());
  FW_TRY(set_config_value(*db, "backup_target_dir", backup_dir));
  FW_TRY(set_config_value(*db, "report_export_dir", report_dir));
  return tx.commit();
}

}  // namespace fw
