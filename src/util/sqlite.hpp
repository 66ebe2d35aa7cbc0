#pragma once
// A thin RAII layer over the SQLite C API: prepared statements, numbered binds,
// strict column reads and transactions that roll back unless committed.

#include <sqlite3.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "util/money.hpp"
#include "util/record.hpp"
#include "util/result.hpp"
#include "util/texts.hpp"

namespace fw {

class Database;

// SQL turning an expression in euros into whole cents, halves away from zero:
// "CAST(ROUND((expr) * 100) AS INTEGER)". Sums of it are exact; read it as
// Money::from_cents.
std::string sql_cents(std::string_view euros);
// The same in millionths of a euro, for amounts a ratio has already scaled.
std::string sql_millionths(std::string_view euros);

template <class T>
struct RowReader;  // RowReader<T>::read(const Row&) -> Result<T>

// Whether read_record compares each column's name with its field's name: on in
// debug builds (no NDEBUG), off otherwise unless turned on, as the tests do.
bool column_names_checked();
void check_column_names(bool on);

// One row of a stepping statement. Reads are strict: an integer column must
// hold an INTEGER, a text column TEXT; a real accepts INTEGER or REAL.
class Row {
 public:
  explicit Row(sqlite3_stmt* stmt) : stmt_(stmt) {}

  int column_count() const { return sqlite3_column_count(stmt_); }
  bool is_null(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

  template <class T>
  Result<T> get(int index) const;

  // Reads the columns in order into the fields of a record, after expect_record.
  template <class T>
  requires IsRecord<T> Result<T> read_record()
  const;

  // Fails unless the statement returns one column per field of the record,
  // each named as its field when names are checked (an `AS field` alias where
  // the column's own name differs).
  template <class T>
  requires IsRecord<T> Status expect_record()
  const;

  // Fails unless the statement returns `count` columns for `reader` (a record's name, "a value"...).
  Status expect_columns(std::size_t count, std::string_view reader) const;
  // Fails unless column `index` is named `field` of `record`.
  Status expect_column_name(int index, std::string_view field, std::string_view record) const;

 private:
  std::string type_error(int index, std::string_view wanted) const;
  sqlite3_stmt* stmt_;
};

class Statement {
 public:
  Statement() = default;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  Statement(Statement&& other) noexcept : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}
  Statement& operator=(Statement&& other) noexcept {
    if (this != &other) {
      sqlite3_finalize(stmt_);
      db_ = other.db_;
      stmt_ = std::exchange(other.stmt_, nullptr);
    }
    return *this;
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement() { sqlite3_finalize(stmt_); }

  Status bind(int index, std::nullopt_t);
  Status bind(int index, std::int64_t value);
  Status bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
  Status bind(int index, bool value) { return bind(index, static_cast<std::int64_t>(value ? 1 : 0)); }
  Status bind(int index, double value);
  // An amount goes to its REAL column as euros.
  Status bind(int index, Money value) { return bind(index, value.euros()); }
  // An amount kept in cents goes to its INTEGER column as cents.
  Status bind(int index, AmountInCents value) { return bind(index, value.cents()); }
  Status bind(int index, std::string_view value);
  Status bind(int index, const std::string& value) { return bind(index, std::string_view(value)); }
  Status bind(int index, const char* value) { return bind(index, std::string_view(value)); }
  template <class T>
  Status bind(int index, const std::optional<T>& value) {
    if (!value) return bind(index, std::nullopt);
    return bind(index, *value);
  }

  template <class... Args>
  Status bind_all(const Args&... args) {
    int index = 0;
    Status status;
    ((status ? (status = bind(++index, args), void()) : void()), ...);
    return status;
  }

  // Steps once: true when a row is ready, false when the statement is done.
  Result<bool> step();
  Row row() const { return Row(stmt_); }
  Status reset();

  // A statement prepared once runs again with new values through these: each
  // binds them, reads what it reads and leaves the statement reset.

  // Runs to the end.
  template <class... Args>
  Status run(const Args&... args) {
    FW_TRY(bind_all(args...));
    while (true) {
      FW_TRY_ASSIGN(more, step());
      if (!more) return reset();
    }
  }

  // The first row, if any.
  template <class T, class... Args>
  Result<std::optional<T>> first(const Args&... args) {
    FW_TRY(RowReader<T>::expect_columns(row()));
    FW_TRY(bind_all(args...));
    FW_TRY_ASSIGN(has_row, step());
    std::optional<T> found;
    if (has_row) {
      auto value = RowReader<T>::read(row());
      if (!value) {
        (void)reset();
        return fail(std::move(value).error());
      }
      found = std::move(*value);
    }
    FW_TRY(reset());
    return found;
  }

  // Every row.
  template <class T, class... Args>
  Result<std::vector<T>> all(const Args&... args) {
    FW_TRY(RowReader<T>::expect_columns(row()));
    FW_TRY(bind_all(args...));
    std::vector<T> rows;
    while (true) {
      FW_TRY_ASSIGN(has_row, step());
      if (!has_row) break;
      auto value = RowReader<T>::read(row());
      if (!value) {
        (void)reset();
        return fail(std::move(value).error());
      }
      rows.push_back(std::move(*value));
    }
    FW_TRY(reset());
    return rows;
  }

 private:
  std::string error_text() const;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

class Transaction {
 public:
  explicit Transaction(Database* db) : db_(db) {}
  Transaction(Transaction&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Transaction& operator=(Transaction&&) = delete;
  Transaction(const Transaction&) = delete;
  ~Transaction();
  Status commit();

 private:
  Database* db_;
};

// A transaction that nests: inside the caller's transaction when there is one,
// a transaction of its own otherwise. Rolls back unless released.
class Savepoint {
 public:
  // `name` is a fixed identifier of the program's own, never user text.
  Savepoint(Database& db, std::string_view name) : db_(&db), name_(name) {}
  Savepoint(const Savepoint&) = delete;
  Savepoint& operator=(const Savepoint&) = delete;
  ~Savepoint();
  Status begin();
  Status release();

 private:
  Database* db_;
  std::string name_;
  bool open_ = false;
};

class Database {
 public:
  Database() = default;
  explicit Database(sqlite3* handle) : db_(handle) {}
  Database(Database&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}
  Database& operator=(Database&& other) noexcept {
    if (this != &other) {
      close();
      db_ = std::exchange(other.db_, nullptr);
    }
    return *this;
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { close(); }

  // Opens with the given SQLite flags; the error carries SQLite's message.
  static Result<Database> open(const std::string& path, int flags);
  void close();

  sqlite3* handle() const { return db_; }
  std::string error_text() const;

  Result<Statement> prepare(std::string_view sql);

  // Runs a script of several statements in order, stopping at the first failure.
  Status exec_script(std::string_view sql);

  // Runs one statement with numbered parameters ?1, ?2, ... to its end.
  template <class... Args>
  Status exec(std::string_view sql, const Args&... args) {
    FW_TRY_ASSIGN(stmt, prepare(sql));
    return stmt.run(args...);
  }

  // The first row, or kNoRowsText.
  template <class T, class... Args>
  Result<T> query_one(std::string_view sql, const Args&... args) {
    FW_TRY_ASSIGN(found, query_optional<T>(sql, args...));
    if (!found) return fail(std::string(kNoRowsText));
    return std::move(*found);
  }

  template <class T, class... Args>
  Result<std::optional<T>> query_optional(std::string_view sql, const Args&... args) {
    FW_TRY_ASSIGN(stmt, prepare(sql));
    return stmt.first<T>(args...);
  }

  template <class T, class... Args>
  Result<std::vector<T>> query_all(std::string_view sql, const Args&... args) {
    FW_TRY_ASSIGN(stmt, prepare(sql));
    return stmt.all<T>(args...);
  }

  // Same, with a reader of one's own: Result<T> reader(const Row&).
  template <class Reader, class... Args>
  auto query_all_with(std::string_view sql, Reader&& reader, const Args&... args)
      -> Result<std::vector<typename std::invoke_result_t<Reader, const Row&>::value_type>> {
    using T = typename std::invoke_result_t<Reader, const Row&>::value_type;
    FW_TRY_ASSIGN(stmt, prepare(sql));
    FW_TRY(stmt.bind_all(args...));
    std::vector<T> rows;
    while (true) {
      FW_TRY_ASSIGN(has_row, stmt.step());
      if (!has_row) return rows;
      FW_TRY_ASSIGN(value, reader(stmt.row()));
      rows.push_back(std::move(value));
    }
  }

  std::int64_t last_insert_rowid() const { return sqlite3_last_insert_rowid(db_); }
  int changes() const { return sqlite3_changes(db_); }

  // BEGIN IMMEDIATE; the returned transaction rolls back unless committed.
  Result<Transaction> begin_immediate();

  // Whether a table has a column of that name (PRAGMA table_info).
  Result<bool> has_column(std::string_view table, std::string_view column);

 private:
  sqlite3* db_ = nullptr;
};

// ---- row reading -----------------------------------------------------------

template <class T>
Result<T> Row::get(int index) const {
  const int type = sqlite3_column_type(stmt_, index);
  if constexpr (is_optional_v<T>) {
    if (type == SQLITE_NULL) return T{};
    FW_TRY_ASSIGN(value, get<typename T::value_type>(index));
    return T(std::move(value));
  } else if constexpr (std::is_same_v<T, bool>) {
    if (type != SQLITE_INTEGER) return fail(type_error(index, "Integer"));
    return sqlite3_column_int64(stmt_, index) != 0;
  } else if constexpr (std::is_integral_v<T>) {
    if (type != SQLITE_INTEGER) return fail(type_error(index, "Integer"));
    return static_cast<T>(sqlite3_column_int64(stmt_, index));
  } else if constexpr (std::is_floating_point_v<T>) {
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return fail(type_error(index, "Real"));
    return static_cast<T>(sqlite3_column_double(stmt_, index));
  } else if constexpr (std::is_same_v<T, AmountInCents>) {
    if (type != SQLITE_INTEGER) return fail(type_error(index, "Integer"));
    return AmountInCents(Money::from_cents(sqlite3_column_int64(stmt_, index)));
  } else if constexpr (std::is_same_v<T, Money>) {
    // Amounts older versions stored with stray fractions of a cent read to the nearest cent.
    if (type != SQLITE_INTEGER && type != SQLITE_FLOAT) return fail(type_error(index, "Real"));
    const double euros = sqlite3_column_double(stmt_, index);
    auto money = Money::from_euros(euros);
    if (!money) return fail(invalid_amount_text(euros));
    return *money;
  } else if constexpr (std::is_same_v<T, std::string>) {
    if (type != SQLITE_TEXT) return fail(type_error(index, "Text"));
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    return std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
  } else {
    static_assert(sizeof(T) == 0, "unsupported column type");
  }
}

template <class T>
requires IsRecord<T> Status Row::expect_record()
const {
  FW_TRY(expect_columns(record_size<T>(), record_name<T>()));
  if (!column_names_checked()) return {};
  Status status;
  int index = 0;
  for_each_field<T>([&](const char* name, auto) {
    if (status) status = expect_column_name(index++, name, record_name<T>());
  });
  return status;
}

template <class T>
requires IsRecord<T> Result<T> Row::read_record()
const {
  FW_TRY(expect_record<T>());
  T out{};
  std::string error;
  int index = 0;
  for_each_field<T>([&](const char*, auto member) {
    if (!error.empty()) return;
    using M = std::remove_cvref_t<decltype(out.*member)>;
    auto value = get<M>(index++);
    if (!value) {
      error = std::move(value).error();
      return;
    }
    out.*member = std::move(*value);
  });
  if (!error.empty()) return fail(std::move(error));
  return out;
}

template <class T>
struct is_tuple : std::false_type {};
template <class... T>
struct is_tuple<std::tuple<T...>> : std::true_type {};

// Reads a row as a record, a single value or a tuple (the tests' quick reads;
// the program reads rows into records).
template <class T>
struct RowReader {
  // Fails unless the statement's columns fit T; checked before the first row,
  // so that a query that finds nothing is checked too.
  static Status expect_columns(const Row& row) {
    if constexpr (IsRecord<T>) {
      return row.expect_record<T>();
    } else if constexpr (is_tuple<T>::value) {
      return row.expect_columns(std::tuple_size_v<T>, "a tuple");
    } else {
      return row.expect_columns(1, "a single value");
    }
  }

  static Result<T> read(const Row& row) {
    if constexpr (IsRecord<T>) {
      return row.read_record<T>();
    } else if constexpr (is_tuple<T>::value) {
      FW_TRY(expect_columns(row));
      return read_tuple(row, std::make_index_sequence<std::tuple_size_v<T>>{});
    } else {
      FW_TRY(expect_columns(row));
      return row.get<T>(0);
    }
  }

  template <std::size_t... I>
  static Result<T> read_tuple(const Row& row, std::index_sequence<I...>) {
    T out;
    std::string error;
    (([&] {
       if (!error.empty()) return;
       auto value = row.get<std::tuple_element_t<I, T>>(static_cast<int>(I));
       if (!value)
         error = std::move(value).error();
       else
         std::get<I>(out) = std::move(*value);
     }()),
     ...);
    if (!error.empty()) return fail(std::move(error));
    return out;
  }
};

}  // namespace fw
