/*
 * Runs SQL through SQLite's C interface and turns its result codes into Result values with text
 * for the user. Database opens the connection and prepares statements; a Statement is bound,
 * stepped row by row and reset before another run. Transaction and Savepoint roll back when they
 * are destroyed unfinished, so an early return through FW_TRY undoes the work begun. SQLite keeps
 * only its latest error per connection, so the text is copied before any cleanup call.
 */
#include "util/sqlite.hpp"

#include <atomic>
#include <string>

#include "util/texts.hpp"

namespace fw {

namespace {

#ifdef NDEBUG
constexpr bool kDebugBuild = false;
#else
constexpr bool kDebugBuild = true;
#endif

// Atomic because one thread may switch the checks while others read the flag; they start on in
// debug builds.
std::atomic<bool> names_checked = kDebugBuild;

std::string_view storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "Integer";
    case SQLITE_FLOAT:
      return "Real";
    case SQLITE_TEXT:
      return "Text";
    case SQLITE_BLOB:
      return "Blob";
    default:
      return "Null";
  }
}

// The database's own text, behind a French sentence for the states of the
// file that a user can act on (a locked, full, read-only or damaged
// database); any other text, a failed constraint for one, is passed on as is.
std::string user_error_text(int code, const char* message) {
  // Copied at once, since SQLite owns the message and may overwrite it on the next call. Without a
  // message, the code's general wording stands in.
  std::string original = message ? message : sqlite3_errstr(code);
  std::string_view french;
  // The low byte is the primary code: the extended busy code 517 is 2 * 256 + 5, and 5 is
  // SQLITE_BUSY.
  switch (code & 0xff) {
    case SQLITE_BUSY:
      french = kDatabaseBusyText;
      break;
    case SQLITE_FULL:
      french = kDiskFullText;
      break;
    case SQLITE_READONLY:
      french = kDatabaseReadOnlyText;
      break;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
      french = kDatabaseDamagedText;
      break;
    default:
      return original;
  }
  return std::string(french) + " (" + original + ")";
}

}  // namespace

// Relaxed order is enough: the flag announces no other data.
bool column_names_checked() { return names_checked.load(std::memory_order_relaxed); }
void check_column_names(bool on) { names_checked.store(on, std::memory_order_relaxed); }

// Compares the number of columns only; names and their order are left to expect_column_name.
Status Row::expect_columns(std::size_t count, std::string_view reader) const {
  const auto columns = static_cast<std::size_t>(column_count());
  if (columns == count) return {};
  const auto counted = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " column" : " columns"); };
  return fail("The query returns " + counted(columns) + " where " + std::string(reader) + " reads " + counted(count));
}

Status Row::expect_column_name(int index, std::string_view field, std::string_view record) const {
  const char* name = sqlite3_column_name(stmt_, index);
  // The match is exact, case included, so a computed column needs an AS alias equal to the field's
  // name. SQLite may answer null, shown as "?".
  if (name && name == field) return {};
  return fail("Column " + std::to_string(index) + " of the query is named " + (name ? name : "?") + " where " +
              std::string(record) + " reads " + std::string(field));
}

std::string Row::type_error(int index, std::string_view wanted) const {
  const char* name = sqlite3_column_name(stmt_, index);
  // The type is that of the value in the current row, not the column's declared one, as SQLite
  // lets each row store a different class.
  return "Invalid column type " + std::string(storage_class_name(sqlite3_column_type(stmt_, index))) +
         " at index: " + std::to_string(index) + ", name: " + (name ? name : "?") + " (expected " +
         std::string(wanted) + ")";
}

// ---- Statement --------------------------------------------------------------

std::string Statement::error_text() const { return user_error_text(sqlite3_errcode(db_), sqlite3_errmsg(db_)); }

Status Statement::bind(int index, std::nullopt_t) {
  if (sqlite3_bind_null(stmt_, index) != SQLITE_OK) return fail(error_text());
  return {};
}

Status Statement::bind(int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt_, index, value) != SQLITE_OK) return fail(error_text());
  return {};
}

Status Statement::bind(int index, double value) {
  if (sqlite3_bind_double(stmt_, index, value) != SQLITE_OK) return fail(error_text());
  return {};
}

Status Statement::bind(int index, std::string_view value) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so the caller's text may go before the statement
  // runs. The length is passed because a view need not end with a zero byte.
  if (sqlite3_bind_text64(stmt_, index, value.data(), value.size(), SQLITE_TRANSIENT, SQLITE_UTF8) != SQLITE_OK) {
    return fail(error_text());
  }
  return {};
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  // Taken before the reset, which ends the failed run so that the statement can be used again.
  std::string message = error_text();
  sqlite3_reset(stmt_);
  return fail(std::move(message));
}

// sqlite3_reset alone keeps the old bindings; clearing them makes a parameter left unbound in the
// next run NULL instead of the previous value. Its result is ignored because it repeats the error
// of the last step.
Status Statement::reset() {
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
  return {};
}

// ---- Transaction --------------------------------------------------------------

Transaction::~Transaction() {
  if (db_) sqlite3_exec(db_->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

Status Transaction::commit() {
  if (!db_) return fail("transaction already finished");
  // Given up before the COMMIT, so the destructor has nothing left to roll back and a second
  // commit() is refused.
  Database* db = std::exchange(db_, nullptr);
  if (sqlite3_exec(db->handle(), "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
    std::string message = db->error_text();
    // A COMMIT refused because the database is busy leaves the transaction open; without this the
    // connection would stay inside it.
    sqlite3_exec(db->handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    return fail(std::move(message));
  }
  return {};
}

// ---- Savepoint ------------------------------------------------------------------

Savepoint::~Savepoint() {
  if (!open_) return;
  // ROLLBACK TO undoes the changes but keeps the savepoint on SQLite's stack, so a RELEASE must
  // follow to remove it.
  sqlite3_exec(db_->handle(), ("ROLLBACK TO " + name_).c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(db_->handle(), ("RELEASE " + name_).c_str(), nullptr, nullptr, nullptr);
}

Status Savepoint::begin() {
  // The name goes into the SQL unquoted, so it must be a plain identifier.
  FW_TRY(db_->exec("SAVEPOINT " + name_));
  open_ = true;
  return {};
}

Status Savepoint::release() {
  FW_TRY(db_->exec("RELEASE " + name_));
  // Reached only on success: after a failed RELEASE the destructor still rolls back.
  open_ = false;
  return {};
}

// ---- Database -------------------------------------------------------------------

Result<Database> Database::open(const std::string& path, int flags) {
  sqlite3* handle = nullptr;
  const int rc = sqlite3_open_v2(path.c_str(), &handle, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open usually still yields a handle, which holds the precise message and has to be
    // closed; a null one is accepted by sqlite3_close_v2.
    std::string message = user_error_text(rc, handle ? sqlite3_errmsg(handle) : nullptr);
    sqlite3_close_v2(handle);
    return fail(message + ": " + path);
  }
  sqlite3_extended_result_codes(handle, 0);
  return Database(handle);
}

void Database::close() {
  // Clearing the pointer makes a second close do nothing. sqlite3_close_v2 accepts statements
  // still alive and frees the connection once the last is finalized.
  if (db_) sqlite3_close_v2(std::exchange(db_, nullptr));
}

std::string Database::error_text() const {
  return db_ ? user_error_text(sqlite3_errcode(db_), sqlite3_errmsg(db_)) : "database is closed";
}

Result<Statement> Database::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  const char* tail = nullptr;
  if (sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, &tail) != SQLITE_OK) {
    return fail(error_text());
  }
  // SQLite reports success with no statement for blank text or a lone comment.
  if (!stmt) return fail("empty statement");
  // One statement only: a second one after a stray ';' would silently not run.
  for (const char* p = tail; p && p < sql.data() + sql.size(); ++p) {
    // "SELECT 1; " passes and "SELECT 1; SELECT 2" is refused; a comment after the semicolon is
    // refused too.
    if (*p != ' ' && *p != '\n' && *p != '\t' && *p != '\r' && *p != ';') {
      sqlite3_finalize(stmt);
      return fail("Multiple statements provided");
    }
  }
  return Statement(db_, stmt);
}

Status Database::exec_script(std::string_view sql) {
  const char* cursor = sql.data();
  const char* end = sql.data() + sql.size();
  while (cursor < end) {
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // Each statement is prepared after the previous one has run, so an INSERT can use a table
    // created just above it. On failure the earlier statements keep their effect unless the caller
    // opened a transaction.
    if (sqlite3_prepare_v2(db_, cursor, static_cast<int>(end - cursor), &stmt, &tail) != SQLITE_OK) {
      return fail(error_text());
    }
    cursor = tail;
    if (!stmt) continue;  // blank text or a lone ';'
    Statement owned(db_, stmt);
    // Rows are stepped through and dropped, so that a statement returning some still runs to its
    // end.
    while (true) {
      FW_TRY_ASSIGN(more, owned.step());
      if (!more) break;
    }
  }
  return {};
}

Result<Transaction> Database::begin_immediate() {
  // IMMEDIATE asks for the write lock now, so a busy database is reported here and not halfway
  // through the work.
  if (sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return fail(error_text());
  return Transaction(this);
}

Result<bool> Database::has_column(std::string_view table, std::string_view column) {
  FW_TRY_ASSIGN(stmt, prepare("SELECT name FROM pragma_table_info(?1)"));
  FW_TRY(stmt.bind(1, table));
  while (true) {
    FW_TRY_ASSIGN(more, stmt.step());
    if (!more) return false;
    auto name = stmt.row().get<std::string>(0);
    if (name && *name == column) return true;
  }
}

// The parentheses multiply an expression such as "a + b" as a whole. ROUND comes before CAST,
// which truncates: 1.15 * 100 is slightly under 115 in binary and would give 114. The text is
// inserted as SQL, so it must be an expression, not a value from outside.
std::string sql_cents(std::string_view euros) { return "CAST(ROUND((" + std::string(euros) + ") * 100) AS INTEGER)"; }

std::string sql_millionths(std::string_view euros) {
  return "CAST(ROUND((" + std::string(euros) + ") * 1000000) AS INTEGER)";
}

}  // namespace fw
