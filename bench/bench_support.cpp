/*
 * Gives each benchmark an empty folder, opens a database in it and wraps both in an application
 * state, aborting if the open fails, since no measurement could follow. A separate function stores
 * parsed statement lines with bare SQL, as the baseline for the imports.
 */
#include "bench_support.hpp"

#include <cstdio>
#include <cstdlib>

#include "db/database.hpp"

namespace fw::bench {

std::filesystem::path fresh_folder(const std::string& name) {
  const auto folder = std::filesystem::temp_directory_path() / name;
  // Deletes whatever an earlier run left under this name.
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  return folder;
}

Database open_bench_database(const std::filesystem::path& file) {
  auto db = db::open_database(file);
  if (!db) {
    std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), db.error().c_str());
    std::abort();
  }
  return std::move(*db);
}

std::unique_ptr<AppState> open_bench_state(const std::filesystem::path& folder,
                                           const std::filesystem::path& documents) {
  // The constructor takes the documents folder first, the reverse of this function's order.
  return std::make_unique<AppState>(documents, folder, open_bench_database(folder / "fenwara.db"));
}

Status insert_raw_statement(Database& db, const ParsedStatement& parsed) {
  FW_TRY_ASSIGN(tx, db.begin_immediate());
  FW_TRY(db.exec("INSERT INTO bank_statement_import (bank_account_id) SELECT MIN(id) FROM bank_account"));
  // Read before the transactions are inserted, which would change it.
  const auto import_id = db.last_insert_rowid();
  FW_TRY_ASSIGN(insert,
                db.prepare("INSERT INTO bank_txn (import_id, txn_date, label, reference, amount_cents, txn_hash) "
                           "VALUES (?1, ?2, ?3, ?4, ?5, ?6)"));
  for (const auto& line : parsed.lines) {
    FW_TRY(insert.bind_all(import_id, line.date, line.label, line.reference, line.amount_cents, line.key));
    FW_TRY(insert.step());
    // A stepped statement must be reset before it can take new values.
    FW_TRY(insert.reset());
  }
  return tx.commit();
}

}  // namespace fw::bench
