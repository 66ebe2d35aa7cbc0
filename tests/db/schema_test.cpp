// Tests of the schema script and the migration statements, run on their own
// with the SQLite wrapper (no data repairs, no lot-status triggers).

#include "db/schema.hpp"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/loyer.hpp"
#include "db/database.hpp"
#include "db/lot_status.hpp"
#include "support/test_support.hpp"
#include "util/dates.hpp"
#include "util/sqlite.hpp"

namespace {

using fw::Database;
using fw::Row;

// ---- text helpers -----------------------------------------------------------------

// Collapses every run of white space into one space, trims, drops a final ';'.
std::string normalize(std::string_view text) {
  // White space is held back as a flag and written as one space just before the next character,
  // and not at all while the result is empty. The closing loop then strips semicolons and the
  // spaces between them: "CREATE  TABLE\n t (x) ;" becomes "CREATE TABLE t (x) ;" and ends as
  // "CREATE TABLE t (x)". White space inside quoted text is collapsed as well, so two texts that
  // differ only there compare equal.
  std::string out;
  bool space = false;
  for (char c : text) {
    // The cast is needed because the scripts hold UTF-8 letters such as those of 'Générée'. Where
    // char is signed their bytes are negative, and passing a negative value to isspace is
    // undefined.
    if (std::isspace(static_cast<unsigned char>(c))) {
      space = true;
      continue;
    }
    if (space && !out.empty()) out += ' ';
    space = false;
    out += c;
  }
  while (!out.empty() && (out.back() == ';' || out.back() == ' ')) out.pop_back();
  return out;
}

// Splits a script into its statements the way SQLite reads them (sqlite3_complete).
std::vector<std::string> split_statements(std::string_view script) {
  // The text grows one character at a time and is tested at each semicolon. sqlite3_complete says
  // no while the semicolon sits inside a quoted string, a comment or a trigger body, so such a
  // statement is kept whole. Comments are not removed: a statement with one in front keeps it, and
  // statement_key would then not recognize its opening words.
  std::vector<std::string> out;
  std::string current;
  for (char c : script) {
    current += c;
    if (c == ';' && sqlite3_complete(current.c_str())) {
      // A stray semicolon normalizes to an empty text and is dropped, so it doesn't shift the
      // positions the tests rely on.
      if (auto s = normalize(current); !s.empty()) out.push_back(s);
      current.clear();
    }
  }
  // Text after the last semicolon counts as a statement too, which lets a single statement written
  // without one be split the same way.
  if (auto s = normalize(current); !s.empty()) out.push_back(s);
  return out;
}

std::string first_word(std::string_view text) {
  // Stops at the first space or parenthesis, so "bail(id" and "bail (id" both give "bail". With
  // neither present, find_first_of returns npos and substr takes the whole text.
  const auto end = text.find_first_of(" (");
  return std::string(text.substr(0, end));
}

// A short key per statement: "table <name>" for a CREATE TABLE, "insert <table>",
// "update <table>", and the whole normalized text for anything else.
std::string statement_key(const std::string& statement) {
  // The order lists can stay short because table bodies are checked elsewhere, by
  // TableDeclarations and by the comparison of the two CREATE TABLE texts. Indexes and ALTER
  // statements keep their full text and are thus compared word for word. A CREATE TABLE without IF
  // NOT EXISTS matches no prefix, so it comes back whole and fails against the lists.
  static constexpr std::string_view kCreateTable = "CREATE TABLE IF NOT EXISTS ";
  static constexpr std::string_view kInsert = "INSERT OR IGNORE INTO ";
  static constexpr std::string_view kUpdate = "UPDATE ";
  if (statement.starts_with(kCreateTable)) return "table " + first_word(statement.substr(kCreateTable.size()));
  if (statement.starts_with(kInsert)) return "insert " + first_word(statement.substr(kInsert.size()));
  if (statement.starts_with(kUpdate)) return "update " + first_word(statement.substr(kUpdate.size()));
  return statement;
}

std::string erase_all(std::string text, std::string_view part) {
  // Each round searches again from the start and shortens the text, which ends the loop. The part
  // must not be empty: an empty one is found at 0 every time and erasing it removes nothing.
  for (auto at = text.find(part); at != std::string::npos; at = text.find(part)) text.erase(at, part.size());
  return text;
}

// ---- database helpers ---------------------------------------------------------------

std::vector<std::string> strings(Database& db, std::string_view sql) {
  // A failed query is recorded as a test failure here and answered with an empty list. Without
  // that record, a comparison with an expected empty list would pass on a broken query.
  auto rows = db.query_all<std::string>(sql);
  if (!rows) {
    ADD_FAILURE() << sql << ": " << rows.error();
    return {};
  }
  return *rows;
}

std::optional<std::string> optional_text(Database& db, std::string_view sql) {
  // Two layers are unwrapped: the outer one says whether the query ran, the inner one whether the
  // value is NULL. Both end as nullopt, but only the failed query also marks the test as failed.
  auto value = db.query_one<std::optional<std::string>>(sql);
  if (!value) {
    ADD_FAILURE() << sql << ": " << value.error();
    return std::nullopt;
  }
  return *value;
}

std::int64_t integer(Database& db, std::string_view sql) {
  auto value = db.query_one<std::int64_t>(sql);
  if (!value) {
    ADD_FAILURE() << sql << ": " << value.error();
    // -1 can't be a COUNT, so a failed query doesn't pass for an expected 0.
    return -1;
  }
  return *value;
}

std::vector<std::string> table_names(Database& db) {
  // The LIKE pattern leaves out SQLite's own tables, sqlite_sequence among them, which is why the
  // AUTOINCREMENT test asks sqlite_master directly. The default collation orders by bytes, as
  // std::sort does on std::string, so the answer can be compared with sorted().
  return strings(db, "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name");
}

// Named indexes only (the automatic indexes of UNIQUE constraints have no SQL).
std::vector<std::string> index_names(Database& db) {
  return strings(db, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
}

std::vector<std::string> column_names(Database& db, const std::string& table) {
  // cid is the column's position in the table. Keeping that order is what lets the tests see that
  // ALTER TABLE put a column at the end.
  return strings(db, "SELECT name FROM pragma_table_info('" + table + "') ORDER BY cid");
}

// "name TYPE[ NOT NULL][ DEFAULT x][ PK]" for each column, in column order.
std::vector<std::string> column_declarations(Database& db, const std::string& table) {
  // notnull is quoted because it is a keyword of SQLite. dflt_value is the SQL text of the
  // default, quotes included, so an empty-string default prints as DEFAULT ''. It is NULL for a
  // column without a default, hence the optional. An INTEGER PRIMARY KEY is not reported as NOT
  // NULL, so an id column prints as "id INTEGER PK".
  auto rows = db.query_all_with(
      "SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info('" + table + "') ORDER BY cid",
      [](const Row& row) -> fw::Result<std::string> {
        FW_TRY_ASSIGN(name, row.get<std::string>(0));
        FW_TRY_ASSIGN(type, row.get<std::string>(1));
        FW_TRY_ASSIGN(not_null, row.get<std::int64_t>(2));
        FW_TRY_ASSIGN(fallback, row.get<std::optional<std::string>>(3));
        FW_TRY_ASSIGN(pk, row.get<std::int64_t>(4));
        std::string out = name + " " + type;
        if (not_null) out += " NOT NULL";
        if (fallback) out += " DEFAULT " + *fallback;
        // pk is the column's rank within the primary key and 0 outside it, so a nonzero value
        // means part of the key.
        if (pk) out += " PK";
        return out;
      });
  if (!rows) {
    ADD_FAILURE() << table << ": " << rows.error();
    return {};
  }
  return *rows;
}

// "from -> table(to) ON DELETE action", sorted.
std::vector<std::string> foreign_keys(Database& db, const std::string& table) {
  return strings(db,
                 "SELECT \"from\" || ' -> ' || \"table\" || '(' || \"to\" || ') ON DELETE ' || on_delete "
                 "FROM pragma_foreign_key_list('" +
                     table + "') ORDER BY 1");
}

// The column lists of the UNIQUE constraints, sorted.
std::vector<std::string> unique_constraints(Database& db, const std::string& table) {
  // Origin 'u' keeps the indexes SQLite makes for UNIQUE constraints and leaves out those of
  // CREATE INDEX and of primary keys. The columns of one constraint stay in declared order, so lot
  // gives "immeuble_id, reference_code". The index names say nothing about the columns, so the
  // finished lists are sorted once more.
  std::vector<std::string> out;
  for (const auto& index :
       strings(db, "SELECT name FROM pragma_index_list('" + table + "') WHERE origin = 'u' ORDER BY name")) {
    const auto columns = strings(db, "SELECT name FROM pragma_index_info('" + index + "') ORDER BY seqno");
    std::string joined;
    for (const auto& c : columns) joined += (joined.empty() ? "" : ", ") + c;
    out.push_back(joined);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// One row of etat_quittance_ref. The defaulted comparison covers id, code and label together,
// which lets whole tables be compared as vectors.
struct StateRow {
  std::int64_t id;
  std::string code;
  std::string label;
  bool operator==(const StateRow&) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it a failed comparison
// would print the raw bytes of the struct.
void PrintTo(const StateRow& row, std::ostream* os) {
  *os << "{" << row.id << ", " << row.code << ", " << row.label << "}";
}

std::vector<StateRow> state_rows(Database& db) {
  auto rows = db.query_all_with("SELECT id, code, label FROM etat_quittance_ref ORDER BY id",
                                [](const Row& row) -> fw::Result<StateRow> {
                                  FW_TRY_ASSIGN(id, row.get<std::int64_t>(0));
                                  FW_TRY_ASSIGN(code, row.get<std::string>(1));
                                  FW_TRY_ASSIGN(label, row.get<std::string>(2));
                                  return StateRow{id, code, label};
                                });
  if (!rows) {
    ADD_FAILURE() << rows.error();
    return {};
  }
  return *rows;
}

// The rows a new database must hold, in id order, so the row with id n is kSeedStates[n - 1]. The
// ReceiptStates cases reuse single entries this way: kSeedStates[1] is row 2.
const std::vector<StateRow> kSeedStates = {
    {1, "GENEREE", "Générée"},
    {2, "VALIDEE", "Validée pour envoi"},
    {3, "ENVOYEE", "Envoyée"},
    {4, "ARCHIVEE", "Archivée"},
};

// The outcome of each migration statement: "" for success, else the error text.
std::vector<std::string> run_migrations(Database& db) {
  // A failing statement doesn't stop the run. SQLite has no ADD COLUMN IF NOT EXISTS, so a column
  // that is already there is reported as an error and the next statement must still be executed.
  // The outcome of statement n is at index n - 1.
  std::vector<std::string> outcomes;
  for (std::string_view statement : fw::db::migration_statements()) {
    auto done = db.exec(statement);
    outcomes.push_back(done ? std::string() : done.error());
  }
  return outcomes;
}

// An empty database file, opened like the application opens it.
class SchemaDb : public ::testing::Test {
 protected:
  void SetUp() override {
    auto opened = Database::open((dir_ / "fenwara.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened) << opened.error();
    db_ = std::move(*opened);
    // Foreign keys are a setting of the connection, which SQLite leaves off unless built
    // otherwise. The cascades and the refused deletions tested below depend on it.
    ASSERT_TRUE(db_.exec("PRAGMA foreign_keys = ON"));
  }

  // The script, then every migration with its outcome ignored.
  void apply_schema() {
    // Ignoring the outcomes is part of the design: 26 of the 92 migrations fail on a new database
    // because the script already declares their column. A failed ASSERT leaves only this helper,
    // so the calling test goes on and shows its own failures after it.
    auto script = db_.exec_script(fw::db::schema_script());
    ASSERT_TRUE(script) << script.error();
    (void)run_migrations(db_);
  }

  void exec(std::string_view sql) {
    // Takes several statements separated by semicolons. The failure message repeats the SQL, since
    // the line it reports is this one and not the caller's.
    auto done = db_.exec_script(sql);
    ASSERT_TRUE(done) << sql << "\n" << done.error();
  }

  std::string error_of(std::string_view sql) {
    auto done = db_.exec_script(sql);
    // Success gives a text that no expected error equals, so a write that should have been refused
    // fails the comparison and says why.
    return done ? std::string("(no error)") : done.error();
  }

  // Everything a run of the script and the migrations could change.
  std::vector<std::string> dump() {
    // The SQL column is NULL for the automatic indexes of constraints, and joining NULL with ||
    // makes the whole text NULL, hence the COALESCE.
    auto out = strings(db_,
                       "SELECT type || ' ' || name || ' ' || tbl_name || ' ' || COALESCE(sql, '') "
                       "FROM sqlite_master ORDER BY type, name");
    // SQLite raises this counter whenever the schema changes, so an object dropped and created
    // again with the same text is noticed too.
    out.push_back("schema_version " + std::to_string(integer(db_, "PRAGMA schema_version")));
    for (const auto& row : state_rows(db_)) {
      out.push_back("state " + std::to_string(row.id) + " " + row.code + " " + row.label);
    }
    // Receipt states are listed in full just above; for the tables the dump holds the number of
    // rows.
    for (const auto& table : table_names(db_)) {
      out.push_back(table + " rows " + std::to_string(integer(db_, "SELECT COUNT(*) FROM " + table)));
    }
    return out;
  }

  fw::test::TempDir dir_;  // removed after the database closes
  Database db_;
};

// ---- expected schema ------------------------------------------------------------------

const std::vector<std::string> kScriptTables = {
    "bailleur",
    "app_config",
    "locataire",
    "etat_quittance_ref",
    "depense",
    "loyer_mensuel",
    "quittance",
    "bail",
    "immeuble",
    "lot",
    "artisan",
    "travaux",
    "work_documents",
    "contractor_documents",
    "audit_log",
    "owner",
    "owner_scope",
    "trash_entry",
    "onboarding_session",
    "app_update_event",
    "irl_index",
    "rent_revision_event",
    "arrears_case",
    "reminder_event",
    "bank_account",
    "bank_statement_import",
    "bank_txn",
    "payment_match",
    "bank_txn_assignment",
    "bank_matching_rule",
    "calendar_event",
    "charge_category",
    "charge_expense",
    "charge_regularization",
    "contract_document",
    "cashflow_projection",
    "investment_project",
};

// Listed in the order the script creates them, so comparisons go through sorted(). With the three
// of kMigrationOnlyIndexes, a database that has run the migrations holds 27.
const std::vector<std::string> kScriptIndexes = {
    "idx_depense_loc_mois",
    "idx_loyer_loc_mois",
    "idx_quittance_loc_mois",
    "idx_work_documents_work_id",
    "idx_contractor_documents_contractor_id",
    "idx_travaux_immeuble",
    "idx_travaux_lot",
    "idx_travaux_artisan",
    "idx_audit_log_timestamp",
    "idx_audit_log_entity",
    "idx_owner_name",
    "idx_trash_entry_entity",
    "idx_trash_entry_deleted_at",
    "idx_update_event_checked_at",
    "idx_irl_index_period",
    "idx_arrears_case_status",
    "idx_bank_txn_import",
    "idx_bank_matching_rule_keyword",
    "idx_bank_txn_assignment_txn",
    "idx_calendar_due_date",
    "idx_charge_expense_invoice_date",
    "idx_charge_regularization_bail",
    "idx_contract_document_entity",
    "idx_contract_document_expiration",
};

// These three are on owner_id columns that an older table may lack. CREATE TABLE IF NOT EXISTS
// leaves such a table as it is, so creating the index from the script would fail on the missing
// column; in the migrations each one follows the ADD COLUMN it needs.
const std::vector<std::string> kMigrationOnlyIndexes = {"idx_bailleur_owner_id", "idx_contractor_documents_owner",
                                                        "idx_audit_log_owner"};

// The list is taken by value: the shared constants keep their order and the caller gets a sorted
// copy.
std::vector<std::string> sorted(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  return names;
}

// The 64 statements of the script, in order (statement_key form).
const std::vector<std::string> kScriptOrder = {
    "PRAGMA foreign_keys = ON",
    "table bailleur",
    "table app_config",
    "table locataire",
    "table etat_quittance_ref",
    "insert etat_quittance_ref",
    "update etat_quittance_ref",
    "table depense",
    "table loyer_mensuel",
    "table quittance",
    "CREATE INDEX IF NOT EXISTS idx_depense_loc_mois ON depense(locataire_id, mois)",
    "CREATE INDEX IF NOT EXISTS idx_loyer_loc_mois ON loyer_mensuel(locataire_id, mois)",
    "CREATE INDEX IF NOT EXISTS idx_quittance_loc_mois ON quittance(locataire_id, mois)",
    "table bail",
    "table immeuble",
    "table lot",
    "table artisan",
    "table travaux",
    "table work_documents",
    "CREATE INDEX IF NOT EXISTS idx_work_documents_work_id ON work_documents(work_id)",
    "table contractor_documents",
    "CREATE INDEX IF NOT EXISTS idx_contractor_documents_contractor_id ON contractor_documents(contractor_id)",
    "CREATE INDEX IF NOT EXISTS idx_travaux_immeuble ON travaux(immeuble_id)",
    "CREATE INDEX IF NOT EXISTS idx_travaux_lot ON travaux(lot_id)",
    "CREATE INDEX IF NOT EXISTS idx_travaux_artisan ON travaux(artisan_id)",
    "table audit_log",
    "CREATE INDEX IF NOT EXISTS idx_audit_log_timestamp ON audit_log(timestamp)",
    "CREATE INDEX IF NOT EXISTS idx_audit_log_entity ON audit_log(entity_type, entity_id)",
    "table owner",
    "table owner_scope",
    "table trash_entry",
    "table onboarding_session",
    "table app_update_event",
    "CREATE INDEX IF NOT EXISTS idx_owner_name ON owner(name)",
    "CREATE INDEX IF NOT EXISTS idx_trash_entry_entity ON trash_entry(entity_type, entity_id)",
    "CREATE INDEX IF NOT EXISTS idx_trash_entry_deleted_at ON trash_entry(deleted_at)",
    "CREATE INDEX IF NOT EXISTS idx_update_event_checked_at ON app_update_event(checked_at)",
    "table irl_index",
    "table rent_revision_event",
    "table arrears_case",
    "table reminder_event",
    "table bank_account",
    "table bank_statement_import",
    "table bank_txn",
    "table payment_match",
    "table bank_txn_assignment",
    "table bank_matching_rule",
    "CREATE INDEX IF NOT EXISTS idx_irl_index_period ON irl_index(year, quarter)",
    "CREATE INDEX IF NOT EXISTS idx_arrears_case_status ON arrears_case(status, open_date)",
    "CREATE INDEX IF NOT EXISTS idx_bank_txn_import ON bank_txn(import_id)",
    "CREATE INDEX IF NOT EXISTS idx_bank_matching_rule_keyword ON bank_matching_rule(keyword)",
    "CREATE INDEX IF NOT EXISTS idx_bank_txn_assignment_txn ON bank_txn_assignment(bank_txn_id)",
    "table calendar_event",
    "CREATE INDEX IF NOT EXISTS idx_calendar_due_date ON calendar_event(due_date, status)",
    "table charge_category",
    "table charge_expense",
    "table charge_regularization",
    "table contract_document",
    "table cashflow_projection",
    "table investment_project",
    "CREATE INDEX IF NOT EXISTS idx_charge_expense_invoice_date ON charge_expense(invoice_date)",
    "CREATE INDEX IF NOT EXISTS idx_charge_regularization_bail ON charge_regularization(bail_id, period_start, "
    "period_end)",
    "CREATE INDEX IF NOT EXISTS idx_contract_document_entity ON contract_document(entity_type, entity_id)",
    "CREATE INDEX IF NOT EXISTS idx_contract_document_expiration ON contract_document(expiration_date, deleted_at)",
};

// The 92 migration statements, in order (statement_key form).
const std::vector<std::string> kMigrationOrder = {
    /* 1 */ "ALTER TABLE loyer_mensuel ADD COLUMN paiement_date TEXT",
    /* 2 */ "ALTER TABLE loyer_mensuel ADD COLUMN paiement_moyen TEXT",
    /* 3 */ "ALTER TABLE loyer_mensuel ADD COLUMN commentaire TEXT",
    /* 4 */ "ALTER TABLE bailleur ADD COLUMN owner_id INTEGER REFERENCES owner(id) ON DELETE CASCADE",
    /* 5 */ "CREATE INDEX IF NOT EXISTS idx_bailleur_owner_id ON bailleur(owner_id)",
    /* 6 */ "ALTER TABLE bail ADD COLUMN type_bail TEXT",
    /* 7 */ "ALTER TABLE bail ADD COLUMN date_revision_anniversaire TEXT",
    /* 8 */ "ALTER TABLE bail ADD COLUMN indice_irl_reference TEXT",
    /* 9 */ "ALTER TABLE bail ADD COLUMN caution TEXT",
    /* 10 */ "ALTER TABLE locataire ADD COLUMN lot_id INTEGER REFERENCES lot(id)",
    /* 11 */ "ALTER TABLE quittance ADD COLUMN date_archivage TEXT",
    /* 12 */ "table immeuble",
    /* 13 */ "ALTER TABLE immeuble ADD COLUMN taxe_fonciere_annuelle REAL NOT NULL DEFAULT 0",
    /* 14 */ "ALTER TABLE immeuble ADD COLUMN assurance_pno_annuelle REAL NOT NULL DEFAULT 0",
    /* 15 */ "ALTER TABLE immeuble ADD COLUMN charges_non_recuperables_annuelles REAL NOT NULL DEFAULT 0",
    /* 16 */ "ALTER TABLE immeuble ADD COLUMN mensualite_emprunt REAL NOT NULL DEFAULT 0",
    /* 17 */ "ALTER TABLE immeuble ADD COLUMN date_fin_pret TEXT",
    /* 18 */ "ALTER TABLE immeuble ADD COLUMN apport_initial REAL NOT NULL DEFAULT 0",
    /* 19 */ "table lot",
    /* 20 */ "table artisan",
    /* 21 */ "ALTER TABLE artisan ADD COLUMN rating INTEGER",
    /* 22 */ "ALTER TABLE artisan ADD COLUMN rating_comment TEXT NOT NULL DEFAULT ''",
    /* 23 */ "table travaux",
    /* 24 */ "ALTER TABLE travaux ADD COLUMN priority TEXT NOT NULL DEFAULT 'normal'",
    /* 25 */ "table work_documents",
    /* 26 */ "ALTER TABLE work_documents ADD COLUMN expiration_date TEXT",
    /* 27 */ "CREATE INDEX IF NOT EXISTS idx_work_documents_work_id ON work_documents(work_id)",
    /* 28 */ "table contractor_documents",
    /* 29 */ "ALTER TABLE contractor_documents ADD COLUMN owner_id INTEGER REFERENCES owner(id)",
    /* 30 */ "CREATE INDEX IF NOT EXISTS idx_contractor_documents_contractor_id ON contractor_documents(contractor_id)",
    /* 31 */ "CREATE INDEX IF NOT EXISTS idx_contractor_documents_owner ON contractor_documents(owner_id)",
    /* 32 */ "CREATE INDEX IF NOT EXISTS idx_travaux_immeuble ON travaux(immeuble_id)",
    /* 33 */ "CREATE INDEX IF NOT EXISTS idx_travaux_lot ON travaux(lot_id)",
    /* 34 */ "CREATE INDEX IF NOT EXISTS idx_travaux_artisan ON travaux(artisan_id)",
    /* 35 */ "table audit_log",
    /* 36 */ "ALTER TABLE audit_log ADD COLUMN owner_id INTEGER REFERENCES owner(id)",
    /* 37 */ "CREATE INDEX IF NOT EXISTS idx_audit_log_timestamp ON audit_log(timestamp)",
    /* 38 */ "CREATE INDEX IF NOT EXISTS idx_audit_log_entity ON audit_log(entity_type, entity_id)",
    /* 39 */ "CREATE INDEX IF NOT EXISTS idx_audit_log_owner ON audit_log(owner_id)",
    /* 40 */ "table owner",
    /* 41 */ "table owner_scope",
    /* 42 */ "table trash_entry",
    /* 43 */ "table onboarding_session",
    /* 44 */ "table app_update_event",
    /* 45 */ "ALTER TABLE locataire ADD COLUMN owner_id INTEGER",
    /* 46 */ "ALTER TABLE immeuble ADD COLUMN owner_id INTEGER",
    /* 47 */ "ALTER TABLE lot ADD COLUMN owner_id INTEGER",
    /* 48 */ "ALTER TABLE artisan ADD COLUMN owner_id INTEGER",
    /* 49 */ "ALTER TABLE travaux ADD COLUMN owner_id INTEGER",
    /* 50 */ "ALTER TABLE bail ADD COLUMN owner_id INTEGER",
    /* 51 */ "ALTER TABLE loyer_mensuel ADD COLUMN owner_id INTEGER",
    /* 52 */ "ALTER TABLE quittance ADD COLUMN owner_id INTEGER",
    /* 53 */ "ALTER TABLE locataire ADD COLUMN deleted_at TEXT",
    /* 54 */ "ALTER TABLE immeuble ADD COLUMN deleted_at TEXT",
    /* 55 */ "ALTER TABLE lot ADD COLUMN deleted_at TEXT",
    /* 56 */ "ALTER TABLE artisan ADD COLUMN deleted_at TEXT",
    /* 57 */ "ALTER TABLE travaux ADD COLUMN deleted_at TEXT",
    /* 58 */ "CREATE INDEX IF NOT EXISTS idx_owner_name ON owner(name)",
    /* 59 */ "CREATE INDEX IF NOT EXISTS idx_trash_entry_entity ON trash_entry(entity_type, entity_id)",
    /* 60 */ "CREATE INDEX IF NOT EXISTS idx_trash_entry_deleted_at ON trash_entry(deleted_at)",
    /* 61 */ "CREATE INDEX IF NOT EXISTS idx_update_event_checked_at ON app_update_event(checked_at)",
    /* 62 */ "table irl_index",
    /* 63 */ "table rent_revision_event",
    /* 64 */ "table arrears_case",
    /* 65 */ "table reminder_event",
    /* 66 */ "table bank_account",
    /* 67 */ "table bank_statement_import",
    /* 68 */ "table bank_txn",
    /* 69 */ "table payment_match",
    /* 70 */ "table bank_txn_assignment",
    /* 71 */ "table bank_matching_rule",
    /* 72 */ "CREATE INDEX IF NOT EXISTS idx_irl_index_period ON irl_index(year, quarter)",
    /* 73 */ "CREATE INDEX IF NOT EXISTS idx_arrears_case_status ON arrears_case(status, open_date)",
    /* 74 */ "CREATE INDEX IF NOT EXISTS idx_bank_txn_import ON bank_txn(import_id)",
    /* 75 */ "CREATE INDEX IF NOT EXISTS idx_bank_matching_rule_keyword ON bank_matching_rule(keyword)",
    /* 76 */ "CREATE INDEX IF NOT EXISTS idx_bank_txn_assignment_txn ON bank_txn_assignment(bank_txn_id)",
    /* 77 */ "ALTER TABLE bank_txn_assignment ADD COLUMN assignment_type TEXT NOT NULL DEFAULT 'other'",
    /* 78 */ "ALTER TABLE bank_matching_rule ADD COLUMN assignment_type TEXT NOT NULL DEFAULT 'other'",
    /* 79 */
    "ALTER TABLE bank_matching_rule ADD COLUMN charge_category_id INTEGER REFERENCES charge_category(id) ON DELETE SET "
    "NULL",
    /* 80 */ "ALTER TABLE bank_matching_rule ADD COLUMN active INTEGER NOT NULL DEFAULT 1",
    /* 81 */ "table calendar_event",
    /* 82 */ "CREATE INDEX IF NOT EXISTS idx_calendar_due_date ON calendar_event(due_date, status)",
    /* 83 */ "table charge_category",
    /* 84 */ "table charge_expense",
    /* 85 */ "table charge_regularization",
    /* 86 */ "table contract_document",
    /* 87 */ "table cashflow_projection",
    /* 88 */ "table investment_project",
    /* 89 */ "CREATE INDEX IF NOT EXISTS idx_charge_expense_invoice_date ON charge_expense(invoice_date)",
    /* 90 */
    "CREATE INDEX IF NOT EXISTS idx_charge_regularization_bail ON charge_regularization(bail_id, period_start, "
    "period_end)",
    /* 91 */ "CREATE INDEX IF NOT EXISTS idx_contract_document_entity ON contract_document(entity_type, entity_id)",
    /* 92 */
    "CREATE INDEX IF NOT EXISTS idx_contract_document_expiration ON contract_document(expiration_date, deleted_at)",
};

// Each table of a new database after the script and the migrations: its columns in
// order, its foreign keys and its UNIQUE constraints.
struct TableSpec {
  std::string name;
  // Written as column_declarations prints them, in table order.
  std::vector<std::string> columns;
  // In the sorted order foreign_keys gives, not the declared one: bailleur_id comes before lot_id
  // for locataire.
  std::vector<std::string> foreign_keys;
  // One text per constraint, its columns joined by ", ". A primary key is not listed, which is why
  // app_config has none.
  std::vector<std::string> uniques;
};

// Prints the name alone, so a failing case is not preceded by the whole list of columns.
void PrintTo(const TableSpec& spec, std::ostream* os) { *os << spec.name; }

const std::vector<TableSpec> kTables = {
    {"bailleur",
     {"id INTEGER PK", "owner_id INTEGER", "nom TEXT NOT NULL DEFAULT ''", "societe TEXT NOT NULL DEFAULT ''",
      "adresse TEXT DEFAULT ''", "codepostal TEXT DEFAULT ''", "ville TEXT DEFAULT ''", "siret TEXT DEFAULT ''",
      "email TEXT DEFAULT ''", "telephone TEXT DEFAULT ''", "signature_path TEXT DEFAULT ''",
      "created_at TEXT DEFAULT CURRENT_TIMESTAMP", "updated_at TEXT DEFAULT CURRENT_TIMESTAMP"},
     {"owner_id -> owner(id) ON DELETE CASCADE"},
     {}},
    {"app_config", {"key TEXT PK", "value TEXT NOT NULL DEFAULT ''"}, {}, {}},
    {"locataire",
     {"id INTEGER PK", "nom TEXT NOT NULL", "adresse TEXT DEFAULT ''", "codepostal TEXT DEFAULT ''",
      "ville TEXT DEFAULT ''", "logement TEXT DEFAULT ''", "lot_id INTEGER", "email TEXT DEFAULT ''",
      "telephone TEXT DEFAULT ''", "loyer REAL NOT NULL DEFAULT 0", "charges REAL NOT NULL DEFAULT 0", "caf_fixe REAL",
      "encours_initial REAL NOT NULL DEFAULT 0", "bailleur_id INTEGER", "created_at TEXT DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT DEFAULT CURRENT_TIMESTAMP", "owner_id INTEGER", "deleted_at TEXT"},
     {"bailleur_id -> bailleur(id) ON DELETE NO ACTION", "lot_id -> lot(id) ON DELETE NO ACTION"},
     {}},
    {"etat_quittance_ref", {"id INTEGER PK", "code TEXT NOT NULL", "label TEXT NOT NULL"}, {}, {"code"}},
    {"depense",
     {"id INTEGER PK", "locataire_id INTEGER NOT NULL", "mois TEXT NOT NULL", "label TEXT NOT NULL",
      "montant REAL NOT NULL"},
     {"locataire_id -> locataire(id) ON DELETE CASCADE"},
     {"locataire_id, mois, label"}},
    {"loyer_mensuel",
     {"id INTEGER PK", "locataire_id INTEGER NOT NULL", "mois TEXT NOT NULL",
      "montant_locataire REAL NOT NULL DEFAULT 0", "montant_caf REAL NOT NULL DEFAULT 0", "paiement_date TEXT",
      "paiement_moyen TEXT", "total_depenses REAL DEFAULT 0", "total_du REAL DEFAULT 0", "total_percu REAL DEFAULT 0",
      "reste_a_charge REAL DEFAULT 0", "encours_cumule REAL DEFAULT 0", "commentaire TEXT", "owner_id INTEGER"},
     {"locataire_id -> locataire(id) ON DELETE CASCADE"},
     {"locataire_id, mois"}},
    {"quittance",
     {"id INTEGER PK", "locataire_id INTEGER NOT NULL", "mois TEXT NOT NULL", "pdf_path TEXT",
      "etat_id INTEGER NOT NULL DEFAULT 1", "date_gen TEXT", "date_envoi TEXT", "date_archivage TEXT",
      "owner_id INTEGER"},
     {"etat_id -> etat_quittance_ref(id) ON DELETE NO ACTION", "locataire_id -> locataire(id) ON DELETE CASCADE"},
     {"locataire_id, mois"}},
    {"bail",
     {"id INTEGER PK", "locataire_id INTEGER NOT NULL", "type_bail TEXT", "date_debut TEXT", "date_fin TEXT",
      "date_revision_anniversaire TEXT", "indice_irl_reference TEXT", "duree_mois INTEGER",
      "depot_garantie REAL DEFAULT 0", "caution TEXT", "revision_annuelle INTEGER DEFAULT 0",
      "preavis_mois INTEGER DEFAULT 3", "garant_nom TEXT", "garant_email TEXT", "garant_telephone TEXT", "notes TEXT",
      "created_at TEXT DEFAULT CURRENT_TIMESTAMP", "updated_at TEXT DEFAULT CURRENT_TIMESTAMP", "owner_id INTEGER"},
     {"locataire_id -> locataire(id) ON DELETE CASCADE"},
     {"locataire_id"}},
    {"immeuble",
     {"id INTEGER PK", "nom TEXT NOT NULL", "adresse TEXT DEFAULT ''", "commentaire TEXT DEFAULT ''",
      "valeur_acquisition REAL DEFAULT 0", "date_achat TEXT", "taxe_fonciere_annuelle REAL NOT NULL DEFAULT 0",
      "assurance_pno_annuelle REAL NOT NULL DEFAULT 0", "charges_non_recuperables_annuelles REAL NOT NULL DEFAULT 0",
      "mensualite_emprunt REAL NOT NULL DEFAULT 0", "date_fin_pret TEXT", "apport_initial REAL NOT NULL DEFAULT 0",
      "created_at TEXT DEFAULT CURRENT_TIMESTAMP", "updated_at TEXT DEFAULT CURRENT_TIMESTAMP", "owner_id INTEGER",
      "deleted_at TEXT"},
     {},
     {}},
    {"lot",
     {"id INTEGER PK", "immeuble_id INTEGER NOT NULL", "reference_code TEXT NOT NULL", "type_lot TEXT DEFAULT ''",
      "surface REAL DEFAULT 0", "pieces INTEGER DEFAULT 0", "dpe TEXT DEFAULT ''", "loyer_cible REAL DEFAULT 0",
      "charges REAL DEFAULT 0", "statut TEXT NOT NULL DEFAULT 'vacant'", "commentaire TEXT DEFAULT ''",
      "created_at TEXT DEFAULT CURRENT_TIMESTAMP", "updated_at TEXT DEFAULT CURRENT_TIMESTAMP", "owner_id INTEGER",
      "deleted_at TEXT"},
     {"immeuble_id -> immeuble(id) ON DELETE CASCADE"},
     {"immeuble_id, reference_code"}},
    {"artisan",
     {"id INTEGER PK", "nom TEXT NOT NULL", "specialite TEXT NOT NULL DEFAULT ''", "telephone TEXT NOT NULL DEFAULT ''",
      "email TEXT NOT NULL DEFAULT ''", "siret TEXT NOT NULL DEFAULT ''", "assurance TEXT NOT NULL DEFAULT ''",
      "rib TEXT NOT NULL DEFAULT ''", "rating INTEGER", "rating_comment TEXT NOT NULL DEFAULT ''",
      "notes TEXT NOT NULL DEFAULT ''", "created_at TEXT DEFAULT CURRENT_TIMESTAMP",
      "updated_at TEXT DEFAULT CURRENT_TIMESTAMP", "owner_id INTEGER", "deleted_at TEXT"},
     {},
     {}},
    {"travaux",
     {"id INTEGER PK", "immeuble_id INTEGER", "lot_id INTEGER", "artisan_id INTEGER", "titre TEXT NOT NULL DEFAULT ''",
      "description TEXT NOT NULL DEFAULT ''", "categorie TEXT NOT NULL DEFAULT ''", "date_debut TEXT",
      "date_fin_prevue TEXT", "date_fin_reelle TEXT", "cout_prevu REAL NOT NULL DEFAULT 0",
      "cout_reel REAL NOT NULL DEFAULT 0", "priority TEXT NOT NULL DEFAULT 'normal'",
      "statut TEXT NOT NULL DEFAULT 'planifie'", "notes TEXT NOT NULL DEFAULT ''",
      "created_at TEXT DEFAULT CURRENT_TIMESTAMP", "updated_at TEXT DEFAULT CURRENT_TIMESTAMP", "owner_id INTEGER",
      "deleted_at TEXT"},
     {"artisan_id -> artisan(id) ON DELETE SET NULL", "immeuble_id -> immeuble(id) ON DELETE SET NULL",
      "lot_id -> lot(id) ON DELETE SET NULL"},
     {}},
    {"work_documents",
     {"id INTEGER PK", "work_id INTEGER NOT NULL", "document_type TEXT NOT NULL DEFAULT 'autre'",
      "file_path TEXT NOT NULL", "original_filename TEXT NOT NULL DEFAULT ''",
      "uploaded_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "expiration_date TEXT",
      "comment TEXT NOT NULL DEFAULT ''"},
     {"work_id -> travaux(id) ON DELETE CASCADE"},
     {}},
    {"contractor_documents",
     {"id INTEGER PK", "contractor_id INTEGER NOT NULL", "owner_id INTEGER",
      "document_type TEXT NOT NULL DEFAULT 'autre'", "file_path TEXT NOT NULL",
      "original_filename TEXT NOT NULL DEFAULT ''", "expiration_date TEXT", "comment TEXT NOT NULL DEFAULT ''"},
     {"contractor_id -> artisan(id) ON DELETE CASCADE", "owner_id -> owner(id) ON DELETE SET NULL"},
     {}},
    {"audit_log",
     {"id INTEGER PK", "timestamp TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "owner_id INTEGER", "action TEXT NOT NULL",
      "entity_type TEXT NOT NULL", "entity_id INTEGER", "entity_label TEXT NOT NULL DEFAULT ''",
      "details TEXT NOT NULL DEFAULT ''"},
     {"owner_id -> owner(id) ON DELETE SET NULL"},
     {}},
    {"owner",
     {"id INTEGER PK", "name TEXT NOT NULL", "legal_type TEXT NOT NULL DEFAULT 'particulier'",
      "email TEXT NOT NULL DEFAULT ''", "phone TEXT NOT NULL DEFAULT ''", "active INTEGER NOT NULL DEFAULT 1",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {},
     {}},
    {"owner_scope",
     {"id INTEGER PK", "owner_id INTEGER NOT NULL", "user_key TEXT NOT NULL", "role TEXT NOT NULL DEFAULT 'admin'",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {"owner_id -> owner(id) ON DELETE CASCADE"},
     {"owner_id, user_key"}},
    {"trash_entry",
     {"id INTEGER PK", "owner_id INTEGER", "entity_type TEXT NOT NULL", "entity_id INTEGER NOT NULL",
      "reason TEXT NOT NULL DEFAULT ''", "deleted_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "restored_at TEXT",
      "purged_at TEXT"},
     {},
     {}},
    {"onboarding_session",
     {"id INTEGER PK", "user_key TEXT NOT NULL", "status TEXT NOT NULL DEFAULT 'not_started'",
      "current_step TEXT NOT NULL DEFAULT 'welcome'", "completed_steps INTEGER NOT NULL DEFAULT 0",
      "total_steps INTEGER NOT NULL DEFAULT 7", "updated_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {},
     {"user_key"}},
    {"app_update_event",
     {"id INTEGER PK", "from_version TEXT NOT NULL", "to_version TEXT NOT NULL",
      "checked_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "applied_at TEXT", "status TEXT NOT NULL DEFAULT 'checked'",
      "error TEXT"},
     {},
     {}},
    {"irl_index",
     {"id INTEGER PK", "year INTEGER NOT NULL", "quarter INTEGER NOT NULL", "value REAL NOT NULL",
      "source TEXT NOT NULL DEFAULT 'manual'", "imported_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {},
     {"year, quarter"}},
    {"rent_revision_event",
     {"id INTEGER PK", "bail_id INTEGER NOT NULL", "locataire_id INTEGER NOT NULL", "old_rent REAL NOT NULL",
      "new_rent REAL NOT NULL", "irl_old REAL NOT NULL", "irl_new REAL NOT NULL", "effective_date TEXT NOT NULL",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {"bail_id -> bail(id) ON DELETE CASCADE", "locataire_id -> locataire(id) ON DELETE CASCADE"},
     {}},
    {"arrears_case",
     {"id INTEGER PK", "locataire_id INTEGER NOT NULL", "mois TEXT NOT NULL", "amount_due REAL NOT NULL",
      "severity TEXT NOT NULL DEFAULT 'low'", "status TEXT NOT NULL DEFAULT 'open'",
      "open_date TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "closed_date TEXT"},
     {"locataire_id -> locataire(id) ON DELETE CASCADE"},
     {}},
    {"reminder_event",
     {"id INTEGER PK", "arrears_case_id INTEGER NOT NULL", "step_no INTEGER NOT NULL",
      "scheduled_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "sent_at TEXT", "channel TEXT NOT NULL DEFAULT 'email'",
      "status TEXT NOT NULL DEFAULT 'pending'"},
     {"arrears_case_id -> arrears_case(id) ON DELETE CASCADE"},
     {}},
    {"bank_account",
     {"id INTEGER PK", "label TEXT NOT NULL", "iban TEXT NOT NULL DEFAULT ''", "active INTEGER NOT NULL DEFAULT 1",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {},
     {}},
    {"bank_statement_import",
     {"id INTEGER PK", "bank_account_id INTEGER NOT NULL", "file_name TEXT NOT NULL DEFAULT 'manual_csv'",
      "imported_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "row_count INTEGER NOT NULL DEFAULT 0",
      "status TEXT NOT NULL DEFAULT 'imported'"},
     {"bank_account_id -> bank_account(id) ON DELETE CASCADE"},
     {}},
    {"bank_txn",
     {"id INTEGER PK", "import_id INTEGER NOT NULL", "txn_date TEXT NOT NULL", "label TEXT NOT NULL DEFAULT ''",
      "reference TEXT NOT NULL DEFAULT ''", "amount_cents INTEGER NOT NULL", "txn_hash TEXT NOT NULL",
      "matched_status TEXT NOT NULL DEFAULT 'unmatched'"},
     {"import_id -> bank_statement_import(id) ON DELETE CASCADE"},
     {"txn_hash"}},
    {"payment_match",
     {"id INTEGER PK", "bank_txn_id INTEGER NOT NULL", "loyer_id INTEGER", "score INTEGER NOT NULL DEFAULT 0",
      "status TEXT NOT NULL DEFAULT 'suggested'", "validated_at TEXT"},
     {"bank_txn_id -> bank_txn(id) ON DELETE CASCADE", "loyer_id -> loyer_mensuel(id) ON DELETE SET NULL"},
     {}},
    {"bank_txn_assignment",
     {"id INTEGER PK", "bank_txn_id INTEGER NOT NULL", "locataire_id INTEGER", "lot_id INTEGER",
      "charge_category_id INTEGER", "assignment_type TEXT NOT NULL DEFAULT 'other'", "note TEXT NOT NULL DEFAULT ''",
      "assigned_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {"bank_txn_id -> bank_txn(id) ON DELETE CASCADE", "charge_category_id -> charge_category(id) ON DELETE SET NULL",
      "locataire_id -> locataire(id) ON DELETE SET NULL", "lot_id -> lot(id) ON DELETE SET NULL"},
     {"bank_txn_id"}},
    {"bank_matching_rule",
     {"id INTEGER PK", "keyword TEXT NOT NULL", "target_status TEXT NOT NULL",
      "assignment_type TEXT NOT NULL DEFAULT 'other'", "charge_category_id INTEGER",
      "active INTEGER NOT NULL DEFAULT 1", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {"charge_category_id -> charge_category(id) ON DELETE SET NULL"},
     {"keyword, target_status"}},
    {"calendar_event",
     {"id INTEGER PK", "event_type TEXT NOT NULL", "title TEXT NOT NULL", "due_date TEXT NOT NULL",
      "status TEXT NOT NULL DEFAULT 'pending'", "source TEXT NOT NULL DEFAULT 'manual'", "owner_id INTEGER",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {},
     {}},
    {"charge_category",
     {"id INTEGER PK", "code TEXT NOT NULL", "label TEXT NOT NULL", "recoverable_default INTEGER NOT NULL DEFAULT 1",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {},
     {"code"}},
    {"charge_expense",
     {"id INTEGER PK", "building_id INTEGER", "category_id INTEGER", "supplier_name TEXT NOT NULL DEFAULT ''",
      "invoice_date TEXT NOT NULL", "amount REAL NOT NULL", "recoverable_ratio REAL NOT NULL DEFAULT 1",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {"building_id -> immeuble(id) ON DELETE SET NULL", "category_id -> charge_category(id) ON DELETE SET NULL"},
     {}},
    {"charge_regularization",
     {"id INTEGER PK", "bail_id INTEGER NOT NULL", "period_start TEXT NOT NULL", "period_end TEXT NOT NULL",
      "total_provision REAL NOT NULL", "total_expense REAL NOT NULL", "balance REAL NOT NULL",
      "status TEXT NOT NULL DEFAULT 'draft'", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {"bail_id -> bail(id) ON DELETE CASCADE"},
     {}},
    {"contract_document",
     {"id INTEGER PK", "entity_type TEXT NOT NULL", "entity_id INTEGER NOT NULL", "doc_type TEXT NOT NULL",
      "title TEXT NOT NULL", "file_path TEXT NOT NULL", "expiration_date TEXT", "comment TEXT NOT NULL DEFAULT ''",
      "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP", "deleted_at TEXT"},
     {},
     {}},
    {"cashflow_projection",
     {"id INTEGER PK", "scenario_name TEXT NOT NULL", "month TEXT NOT NULL", "inflow REAL NOT NULL",
      "outflow REAL NOT NULL", "net REAL NOT NULL", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {},
     {}},
    {"investment_project",
     {"id INTEGER PK", "name TEXT NOT NULL", "purchase_price REAL NOT NULL", "annual_rent REAL NOT NULL",
      "annual_charges REAL NOT NULL", "annual_tax REAL NOT NULL", "created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP"},
     {},
     {}},
};

// ---- the texts ---------------------------------------------------------------------------

TEST(SchemaScript, HasTheSixtyFourStatementsInTheirOrder) {
  const auto statements = split_statements(fw::db::schema_script());
  // Checked before the keys, so a statement too many or too few is reported as a count and not
  // just as two long lists that differ.
  ASSERT_EQ(statements.size(), 64u);
  std::vector<std::string> keys;
  for (const auto& s : statements) keys.push_back(statement_key(s));
  EXPECT_EQ(keys, kScriptOrder);

  std::map<std::string, int> kinds;
  for (const auto& s : statements) {
    if (s.starts_with("PRAGMA "))
      ++kinds["pragma"];
    else if (s.starts_with("CREATE TABLE IF NOT EXISTS "))
      ++kinds["table"];
    else if (s.starts_with("CREATE INDEX IF NOT EXISTS "))
      ++kinds["index"];
    else if (s.starts_with("INSERT OR IGNORE INTO "))
      ++kinds["insert"];
    else if (s.starts_with("UPDATE "))
      ++kinds["update"];
    else
      ++kinds["other: " + s];
  }
  EXPECT_EQ(kinds,
            (std::map<std::string, int>{{"index", 24}, {"insert", 1}, {"pragma", 1}, {"table", 37}, {"update", 1}}));
}

TEST(SchemaScript, SeedsTheFourStatesAndUpdatesOnlyRowTwo) {
  const auto statements = split_statements(fw::db::schema_script());
  ASSERT_EQ(statements.size(), 64u);
  // Index 5 is the sixth entry of kScriptOrder, the insert, and index 6 the update after it. The
  // texts are normalized, so line breaks in the script don't matter here. OR IGNORE skips a row
  // whose id or code is already taken and still inserts the others.
  EXPECT_EQ(statements[5],
            "INSERT OR IGNORE INTO etat_quittance_ref (id, code, label) VALUES (1, 'GENEREE', 'Générée'), "
            "(2, 'VALIDEE', 'Validée pour envoi'), (3, 'ENVOYEE', 'Envoyée'), (4, 'ARCHIVEE', 'Archivée')");
  // Only the two ends of the update are compared. What it does in between is covered by the
  // ReceiptStates cases, which look at the rows it leaves.
  EXPECT_TRUE(statements[6].starts_with("UPDATE etat_quittance_ref SET ")) << statements[6];
  EXPECT_TRUE(statements[6].ends_with("WHERE id = 2")) << statements[6];
}

TEST(SchemaScript, DeclaresTheLotStatusCheck) {
  EXPECT_NE(normalize(fw::db::schema_script())
                .find("statut TEXT NOT NULL DEFAULT 'vacant' CHECK (LOWER(statut) IN ('vacant', 'loue', 'travaux'))"),
            std::string::npos);
}

TEST(SchemaScript, NoTableUsesAutoincrement) {
  // With AUTOINCREMENT SQLite would not give the id of a deleted last row to the next one, which
  // the RowIds tests expect. The texts are put in capitals first, so that spelling in lower case
  // is found too.
  std::string all(fw::db::schema_script());
  for (auto s : fw::db::migration_statements()) all += s;
  std::transform(all.begin(), all.end(), all.begin(), [](unsigned char c) { return std::toupper(c); });
  EXPECT_EQ(all.find("AUTOINCREMENT"), std::string::npos);
}

TEST(Migrations, HasTheNinetyTwoStatementsInTheirOrder) {
  const auto statements = fw::db::migration_statements();
  ASSERT_EQ(statements.size(), 92u);
  std::vector<std::string> keys;
  std::map<std::string, int> kinds;
  for (std::string_view statement : statements) {
    const auto parts = split_statements(statement);
    // Each entry must be a single statement. run_migrations keeps one outcome per entry, and the
    // tests name migrations by number, so two statements in one entry would share a number.
    ASSERT_EQ(parts.size(), 1u) << statement;
    keys.push_back(statement_key(parts[0]));
    // ALTER statements are recognized by the words in their middle, since they open with the
    // table's name: 39 of them, with 24 indexes and 29 tables, make the 92.
    if (parts[0].find(" ADD COLUMN ") != std::string::npos)
      ++kinds["add column"];
    else if (parts[0].starts_with("CREATE INDEX IF NOT EXISTS "))
      ++kinds["index"];
    else if (parts[0].starts_with("CREATE TABLE IF NOT EXISTS "))
      ++kinds["table"];
    else
      ++kinds["other"];
  }
  EXPECT_EQ(keys, kMigrationOrder);
  EXPECT_EQ(kinds, (std::map<std::string, int>{{"add column", 39}, {"index", 24}, {"table", 29}}));
}

TEST(Migrations, CreateTableStatementsRepeatTheScriptDeclarations) {
  // Maps "table <name>" to the script's full normalized declaration. Both lists can create the
  // same table, and whichever runs first decides its shape, so the two texts have to agree.
  std::map<std::string, std::string> script_tables;
  for (const auto& s : split_statements(fw::db::schema_script())) {
    if (s.starts_with("CREATE TABLE ")) script_tables[statement_key(s)] = s;
  }
  // The two older forms the list keeps.
  std::map<std::string, std::string> removed = {
      {"table immeuble", "apport_initial REAL NOT NULL DEFAULT 0, "},
      {"table artisan", "rating INTEGER, rating_comment TEXT NOT NULL DEFAULT '', "},
  };
  // Counts the comparisons made. If the migrations' wording changed so that the filter skipped
  // them, the loop would otherwise pass without comparing anything.
  int compared = 0;
  for (std::string_view statement : fw::db::migration_statements()) {
    const auto text = normalize(statement);
    if (!text.starts_with("CREATE TABLE ")) continue;
    const auto key = statement_key(text);
    // Tested before the lookup because operator[] on a map inserts an empty text for an unknown
    // key, and the failure would then hide which table is missing.
    ASSERT_TRUE(script_tables.contains(key)) << key;
    std::string expected = script_tables[key];
    if (removed.contains(key)) {
      // erase_all does nothing when the fragment is absent, so its presence in the script's
      // declaration is checked first. For immeuble and artisan the remaining text must equal the
      // older form; the columns left out are added by statements 18, 21 and 22.
      ASSERT_NE(expected.find(removed[key]), std::string::npos) << key;
      expected = erase_all(expected, removed[key]);
    }
    EXPECT_EQ(text, expected) << key;
    ++compared;
  }
  EXPECT_EQ(compared, 29);
}

// ---- a new database -------------------------------------------------------------------------

TEST_F(SchemaDb, ScriptCreatesTheTablesIndexesAndStates) {
  auto script = db_.exec_script(fw::db::schema_script());
  ASSERT_TRUE(script) << script.error();
  // Both sides are sorted by name, so this is about which tables exist, not the order they were
  // made in; the order is covered by the test of the script's text.
  EXPECT_EQ(table_names(db_), sorted(kScriptTables));
  EXPECT_EQ(table_names(db_).size(), 37u);
  EXPECT_EQ(index_names(db_), sorted(kScriptIndexes));
  EXPECT_EQ(index_names(db_).size(), 24u);
  EXPECT_EQ(state_rows(db_), kSeedStates);
  // Neither table declarations nor indexes bring a trigger. Those that guard the lot status are
  // not part of the script.
  EXPECT_EQ(integer(db_, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger'"), 0);
}

TEST_F(SchemaDb, MigrationsAddOnlyTheirThreeIndexes) {
  apply_schema();
  // 24 indexes from the script plus 3 make 27. The index statements the two lists share find their
  // index in place and do nothing, and no table is added either.
  auto expected = kScriptIndexes;
  expected.insert(expected.end(), kMigrationOnlyIndexes.begin(), kMigrationOnlyIndexes.end());
  EXPECT_EQ(index_names(db_), sorted(expected));
  EXPECT_EQ(index_names(db_).size(), 27u);
  EXPECT_EQ(table_names(db_), sorted(kScriptTables));
  EXPECT_EQ(strings(db_, "SELECT name FROM pragma_index_info('idx_bailleur_owner_id')"),
            std::vector<std::string>{"owner_id"});
  EXPECT_EQ(strings(db_, "SELECT name FROM pragma_index_info('idx_contractor_documents_owner')"),
            std::vector<std::string>{"owner_id"});
  EXPECT_EQ(strings(db_, "SELECT name FROM pragma_index_info('idx_audit_log_owner')"),
            std::vector<std::string>{"owner_id"});
}

TEST_F(SchemaDb, NoAutoincrementSequenceTable) {
  apply_schema();
  // SQLite creates sqlite_sequence with the first table that uses AUTOINCREMENT, so its absence
  // proves that none does, whatever the texts look like.
  EXPECT_EQ(integer(db_, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'sqlite_sequence'"), 0);
}

TEST_F(SchemaDb, MigrationOutcomesOnANewDatabase) {
  auto script = db_.exec_script(fw::db::schema_script());
  ASSERT_TRUE(script) << script.error();
  // Keyed by statement number, counted from 1 as in kMigrationOrder, with the column SQLite names
  // in its message. They are the ADD COLUMN statements for columns the script already declares.
  // The 13 missing from the map, 45 to 57, add a column even on a new database, and 26 + 13 gives
  // the 39 of the list.
  const std::map<int, std::string> duplicates = {
      {1, "paiement_date"},
      {2, "paiement_moyen"},
      {3, "commentaire"},
      {4, "owner_id"},
      {6, "type_bail"},
      {7, "date_revision_anniversaire"},
      {8, "indice_irl_reference"},
      {9, "caution"},
      {10, "lot_id"},
      {11, "date_archivage"},
      {13, "taxe_fonciere_annuelle"},
      {14, "assurance_pno_annuelle"},
      {15, "charges_non_recuperables_annuelles"},
      {16, "mensualite_emprunt"},
      {17, "date_fin_pret"},
      {18, "apport_initial"},
      {21, "rating"},
      {22, "rating_comment"},
      {24, "priority"},
      {26, "expiration_date"},
      {29, "owner_id"},
      {36, "owner_id"},
      {77, "assignment_type"},
      {78, "assignment_type"},
      {79, "charge_category_id"},
      {80, "active"},
  };
  ASSERT_EQ(duplicates.size(), 26u);
  const auto outcomes = run_migrations(db_);
  ASSERT_EQ(outcomes.size(), 92u);
  // Statements outside the map must succeed: the CREATE ones because of IF NOT EXISTS, numbers 45
  // to 57 because their column is new. The vector counts from 0, hence number - 1.
  for (int number = 1; number <= 92; ++number) {
    const auto found = duplicates.find(number);
    const std::string expected = found == duplicates.end() ? "" : "duplicate column name: " + found->second;
    EXPECT_EQ(outcomes[number - 1], expected) << "statement " << number;
  }
}

struct AddedColumns {
  std::string table;
  // In the order the columns are appended; empty for a table the migrations leave alone.
  std::vector<std::string> added;
};

void PrintTo(const AddedColumns& c, std::ostream* os) { *os << c.table; }

// SchemaDb already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring a second Test base.
class MigrationAddedColumns : public SchemaDb, public ::testing::WithParamInterface<AddedColumns> {};

// On a new database the list adds exactly the 13 owner and soft-deletion columns,
// after the script's last column.
TEST_P(MigrationAddedColumns, AreAppendedAfterTheScriptColumns) {
  const auto& param = GetParam();
  auto script = db_.exec_script(fw::db::schema_script());
  ASSERT_TRUE(script) << script.error();
  // Read between the script and the migrations, so the starting point is what the script really
  // made and not a copy written in this test.
  auto expected = column_names(db_, param.table);
  ASSERT_FALSE(expected.empty());
  (void)run_migrations(db_);
  // With nothing to add, the list must come out unchanged, which catches a column that lands in an
  // unexpected table.
  expected.insert(expected.end(), param.added.begin(), param.added.end());
  EXPECT_EQ(column_names(db_, param.table), expected);
}

std::vector<AddedColumns> added_column_cases() {
  // owner_id comes first in each pair because statements 45 to 52 add the owners before 53 to 57
  // add deleted_at.
  const std::map<std::string, std::vector<std::string>> added = {
      {"locataire", {"owner_id", "deleted_at"}}, {"immeuble", {"owner_id", "deleted_at"}},
      {"lot", {"owner_id", "deleted_at"}},       {"artisan", {"owner_id", "deleted_at"}},
      {"travaux", {"owner_id", "deleted_at"}},   {"bail", {"owner_id"}},
      {"loyer_mensuel", {"owner_id"}},           {"quittance", {"owner_id"}},
  };
  std::vector<AddedColumns> cases;
  std::size_t total = 0;
  for (const auto& table : kScriptTables) {
    const auto found = added.find(table);
    // Tables missing from the map still get a case, with an empty list, so the suite runs over all
    // 37 tables of the script.
    cases.push_back({table, found == added.end() ? std::vector<std::string>{} : found->second});
    total += cases.back().added.size();
  }
  // 5 tables with two columns and 3 with one make 13. A misspelt table name in the map would match
  // nothing and be dropped without a word; the total would then fall short.
  EXPECT_EQ(total, 13u);
  return cases;
}

// Names each case after its table. GoogleTest accepts letters, digits and underscores in such
// names, and the table names use nothing else.
INSTANTIATE_TEST_SUITE_P(AllTables, MigrationAddedColumns, ::testing::ValuesIn(added_column_cases()),
                         [](const auto& info) { return info.param.table; });

// The declarations of every table of a new database, checked column by column against the expected declarations.
class TableDeclarations : public ::testing::TestWithParam<TableSpec> {
 protected:
  // One database is built for the whole suite, because the cases only read it; building it again
  // for each of the 37 tables would give the same answers. Static pointers are used so that it is
  // created and destroyed at the suite's start and end.
  static void SetUpTestSuite() {
    dir_ = new fw::test::TempDir();
    auto opened = Database::open((*dir_ / "fenwara.db").string(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    ASSERT_TRUE(opened) << opened.error();
    db_ = new Database(std::move(*opened));
    ASSERT_TRUE(db_->exec("PRAGMA foreign_keys = ON"));
    auto script = db_->exec_script(fw::db::schema_script());
    ASSERT_TRUE(script) << script.error();
    (void)run_migrations(*db_);
  }
  static void TearDownTestSuite() {
    // The database goes first: its file lies in the directory and must be closed before that is
    // removed. Resetting the pointers lets the suite be set up again, as when tests are repeated.
    delete db_;
    db_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }
  static inline fw::test::TempDir* dir_ = nullptr;
  static inline Database* db_ = nullptr;
};

TEST_P(TableDeclarations, AreAsDeclared) {
  // If the opening failed, db_ is still null. This ends the case with a plain message instead of a
  // null dereference in the lines below.
  ASSERT_NE(db_, nullptr);
  const auto& spec = GetParam();
  EXPECT_EQ(column_declarations(*db_, spec.name), spec.columns);
  EXPECT_EQ(foreign_keys(*db_, spec.name), spec.foreign_keys);
  EXPECT_EQ(unique_constraints(*db_, spec.name), spec.uniques);
}

INSTANTIATE_TEST_SUITE_P(AllTables, TableDeclarations, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return info.param.name; });

TEST(TableDeclarationsList, CoversTheThirtySevenTables) {
  // The declarations suite runs over kTables, so a table missing there would simply not be tested.
  // Comparing the names with those of the script turns that gap into a failure.
  std::vector<std::string> names;
  for (const auto& t : kTables) names.push_back(t.name);
  EXPECT_EQ(sorted(names), sorted(kScriptTables));
}

// ---- running again ------------------------------------------------------------------------------

TEST_F(SchemaDb, SecondRunChangesNothing) {
  apply_schema();
  // Taken after a first full run, when the columns from the migrations are in place. The
  // comparison includes schema_version, so even a change that ends in the same schema would be
  // seen.
  const auto before = dump();
  ASSERT_FALSE(before.empty());
  auto script = db_.exec_script(fw::db::schema_script());
  ASSERT_TRUE(script) << script.error();
  const auto outcomes = run_migrations(db_);
  EXPECT_EQ(dump(), before);
  // Every ADD COLUMN now meets its column; every CREATE does nothing.
  int failed = 0;
  for (const auto& outcome : outcomes) {
    if (outcome.empty()) continue;
    ++failed;
    EXPECT_TRUE(outcome.starts_with("duplicate column name: ")) << outcome;
  }
  // 26 columns come from the script and 13 from the first run of the migrations, so by now all 39
  // ADD COLUMN statements meet an existing column.
  EXPECT_EQ(failed, 39);
}

// ---- receipt states --------------------------------------------------------------------------

struct StateCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  std::string name;
  std::string change;              // run after a first opening
  std::vector<StateRow> expected;  // after the next run of the script
};

void PrintTo(const StateCase& c, std::ostream* os) { *os << c.name; }

// Runs on a database of its own for each case, since each one damages or edits the state table in
// a different way.
class ReceiptStates : public SchemaDb, public ::testing::WithParamInterface<StateCase> {};

TEST_P(ReceiptStates, AfterTheNextRun) {
  apply_schema();
  // The change is made on a complete database, and the script then runs a second time. What is
  // compared is the repair done by its insert and its update, not the first seeding.
  exec(GetParam().change);
  auto script = db_.exec_script(fw::db::schema_script());
  ASSERT_TRUE(script) << script.error();
  (void)run_migrations(db_);
  EXPECT_EQ(state_rows(db_), GetParam().expected);
}

// Two rules explain the results. The insert puts back a missing row but leaves an existing one
// alone, so edits of rows 1, 3 and 4 survive. The update rewrites row 2. With 'VALIDEE' held by
// row 5, row 2 gets its label back but keeps its code, which must be unique; if row 2 is missing
// as well, the insert is ignored for the same reason and the update finds no row. "SELECT 1"
// stands for no change.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReceiptStates,
    ::testing::Values(
        StateCase{"Unchanged", "SELECT 1", kSeedStates},
        StateCase{"Row2CodeRewritten", "UPDATE etat_quittance_ref SET code = 'AUTRE' WHERE id = 2", kSeedStates},
        StateCase{"Row2LabelRewritten", "UPDATE etat_quittance_ref SET label = 'Prête' WHERE id = 2", kSeedStates},
        StateCase{"Row2CodeAndLabelRewritten",
                  "UPDATE etat_quittance_ref SET code = 'validee', label = 'validée' WHERE id = 2", kSeedStates},
        StateCase{"Row1LabelKept",
                  "UPDATE etat_quittance_ref SET label = 'Générée (PDF)' WHERE id = 1",
                  {{1, "GENEREE", "Générée (PDF)"}, kSeedStates[1], kSeedStates[2], kSeedStates[3]}},
        StateCase{"Row3LabelKept",
                  "UPDATE etat_quittance_ref SET label = 'Envoyée par courriel' WHERE id = 3",
                  {kSeedStates[0], kSeedStates[1], {3, "ENVOYEE", "Envoyée par courriel"}, kSeedStates[3]}},
        StateCase{"Row4LabelKept",
                  "UPDATE etat_quittance_ref SET label = 'Classée' WHERE id = 4",
                  {kSeedStates[0], kSeedStates[1], kSeedStates[2], {4, "ARCHIVEE", "Classée"}}},
        StateCase{"Row1CodeKept",
                  "UPDATE etat_quittance_ref SET code = 'GENERE' WHERE id = 1",
                  {{1, "GENERE", "Générée"}, kSeedStates[1], kSeedStates[2], kSeedStates[3]}},
        StateCase{
            "AllChangedOnlyRow2Rewritten",
            "UPDATE etat_quittance_ref SET label = label || ' *'",
            {{1, "GENEREE", "Générée *"}, kSeedStates[1], {3, "ENVOYEE", "Envoyée *"}, {4, "ARCHIVEE", "Archivée *"}}},
        StateCase{"Row1Missing", "DELETE FROM etat_quittance_ref WHERE id = 1", kSeedStates},
        StateCase{"Row2Missing", "DELETE FROM etat_quittance_ref WHERE id = 2", kSeedStates},
        StateCase{"Row3Missing", "DELETE FROM etat_quittance_ref WHERE id = 3", kSeedStates},
        StateCase{"Row4Missing", "DELETE FROM etat_quittance_ref WHERE id = 4", kSeedStates},
        StateCase{"AllMissing", "DELETE FROM etat_quittance_ref", kSeedStates},
        StateCase{"ExtraRowKept",
                  "INSERT INTO etat_quittance_ref (id, code, label) VALUES (5, 'ANNULEE', 'Annulée')",
                  {kSeedStates[0], kSeedStates[1], kSeedStates[2], kSeedStates[3], {5, "ANNULEE", "Annulée"}}},
        // Another row holds 'VALIDEE': the opening still succeeds, row 2 keeps its code.
        StateCase{"OtherRowHoldsValidee",
                  "UPDATE etat_quittance_ref SET code = 'VALIDEE_ANCIEN', label = 'Ancienne' WHERE id = 2;"
                  "INSERT INTO etat_quittance_ref (id, code, label) VALUES (5, 'VALIDEE', 'Validée (ancienne)')",
                  {kSeedStates[0],
                   {2, "VALIDEE_ANCIEN", "Validée pour envoi"},
                   kSeedStates[2],
                   kSeedStates[3],
                   {5, "VALIDEE", "Validée (ancienne)"}}},
        StateCase{"Row2MissingAndOtherRowHoldsValidee",
                  "DELETE FROM etat_quittance_ref WHERE id = 2;"
                  "INSERT INTO etat_quittance_ref (id, code, label) VALUES (5, 'VALIDEE', 'Validée (ancienne)')",
                  {kSeedStates[0], kSeedStates[2], kSeedStates[3], {5, "VALIDEE", "Validée (ancienne)"}}}),
    [](const auto& info) { return info.param.name; });

TEST_F(SchemaDb, ForcedUpdateDoesNotFailWhenAnotherRowHoldsValidee) {
  apply_schema();
  // Row 2 gives up its code first, since the code column is unique and row 5 could not take it
  // otherwise.
  exec(
      "UPDATE etat_quittance_ref SET code = 'VALIDEE_ANCIEN' WHERE id = 2;"
      "INSERT INTO etat_quittance_ref (id, code, label) VALUES (5, 'VALIDEE', 'Validée (ancienne)')");
  // The plain form of the update would stop the opening here.
  EXPECT_EQ(error_of("UPDATE etat_quittance_ref SET code = 'VALIDEE', label = 'Validée pour envoi' WHERE id = 2"),
            "UNIQUE constraint failed: etat_quittance_ref.code");

  // The script runs to its end in the very state in which the plain update was just refused. Both
  // codes stay where they were, so nothing is taken from row 5.
  auto script = db_.exec_script(fw::db::schema_script());
  ASSERT_TRUE(script) << script.error();
  EXPECT_EQ(optional_text(db_, "SELECT code FROM etat_quittance_ref WHERE id = 2"), "VALIDEE_ANCIEN");
  EXPECT_EQ(optional_text(db_, "SELECT code FROM etat_quittance_ref WHERE id = 5"), "VALIDEE");

  // Once the code is free again, the next run gives it back to row 2.
  exec("DELETE FROM etat_quittance_ref WHERE id = 5");
  // The first result is replaced, not added to. This time the update meets no conflict, and row 2
  // has both its code and its label again.
  script = db_.exec_script(fw::db::schema_script());
  ASSERT_TRUE(script) << script.error();
  EXPECT_EQ(state_rows(db_), kSeedStates);
}

// ---- a database of an earlier version ------------------------------------------------------------

TEST_F(SchemaDb, OlderTablesReceiveTheMissingColumnsWithTheirDefaults) {
  // Six tables are made with fewer columns than today, and with rows in them, before the script
  // runs. CREATE TABLE IF NOT EXISTS then skips them, which leaves the missing columns to the
  // migrations. Foreign keys are turned off for the setup and back on by the first statement of
  // the script.
  exec(R"sql(
    PRAGMA foreign_keys = OFF;
    CREATE TABLE locataire (
        id INTEGER PRIMARY KEY,
        nom TEXT NOT NULL,
        adresse TEXT DEFAULT '',
        email TEXT DEFAULT '',
        loyer REAL NOT NULL DEFAULT 0,
        charges REAL NOT NULL DEFAULT 0
    );
    INSERT INTO locataire (id, nom, loyer) VALUES (1, 'Martin', 500), (2, 'Durand', 650);
    CREATE TABLE immeuble (
        id INTEGER PRIMARY KEY,
        nom TEXT NOT NULL,
        adresse TEXT DEFAULT '',
        valeur_acquisition REAL DEFAULT 0,
        date_achat TEXT
    );
    INSERT INTO immeuble (id, nom, valeur_acquisition) VALUES (1, 'Les Tilleuls', 250000), (2, 'Le Moulin', 0);
    CREATE TABLE bank_matching_rule (
        id INTEGER PRIMARY KEY,
        keyword TEXT NOT NULL,
        target_status TEXT NOT NULL,
        created_at TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
        UNIQUE(keyword, target_status)
    );
    INSERT INTO bank_matching_rule (id, keyword, target_status) VALUES (1, 'EDF', 'charge_detected'), (2, 'LOYER', 'rent_paid');
    CREATE TABLE artisan (
        id INTEGER PRIMARY KEY,
        nom TEXT NOT NULL,
        specialite TEXT NOT NULL DEFAULT ''
    );
    INSERT INTO artisan (id, nom) VALUES (1, 'Plomberie Roux');
    CREATE TABLE contractor_documents (
        id INTEGER PRIMARY KEY,
        contractor_id INTEGER NOT NULL REFERENCES artisan(id) ON DELETE CASCADE,
        document_type TEXT NOT NULL DEFAULT 'autre',
        file_path TEXT NOT NULL
    );
    INSERT INTO contractor_documents (id, contractor_id, file_path) VALUES (1, 1, '/docs/assurance.pdf');
    CREATE TABLE audit_log (
        id INTEGER PRIMARY KEY,
        timestamp TEXT NOT NULL DEFAULT CURRENT_TIMESTAMP,
        action TEXT NOT NULL,
        entity_type TEXT NOT NULL,
        entity_id INTEGER
    );
    INSERT INTO audit_log (id, action, entity_type, entity_id) VALUES (1, 'CREATE', 'locataire', 1);
  )sql");

  auto script = db_.exec_script(fw::db::schema_script());
  ASSERT_TRUE(script) << script.error();
  // Adding a column to a table with rows follows SQLite's rules: a NOT NULL column needs a default
  // that is not NULL, and with foreign keys on, a column with REFERENCES must default to NULL. The
  // statements checked below succeed on filled tables because they keep to both.
  const auto outcomes = run_migrations(db_);
  // The ADD COLUMN statements for the six older tables: 10, 45 and 53 for locataire, 13 to 18, 46
  // and 54 for immeuble, 21, 22, 48 and 56 for artisan, 29 and 36 for the contractor documents and
  // the log, 78 to 80 for the matching rules.
  for (int number : {10, 13, 14, 15, 16, 17, 18, 21, 22, 29, 36, 45, 46, 48, 53, 54, 56, 78, 79, 80}) {
    EXPECT_EQ(outcomes[number - 1], "") << "statement " << number;
  }
  // The tables the older file lacked are created by the script beside the six that were there.
  EXPECT_EQ(table_names(db_), sorted(kScriptTables));

  struct Expected {
    std::string table;
    // The complete list, not only the additions: the old columns keep their place and the new ones
    // follow in the order the migrations run.
    std::vector<std::string> columns;
    std::string row_query;  // the added columns of every existing row, one text per row
    std::vector<std::string> rows;
  };
  // quote() writes NULL as the word NULL and puts text between quotes, so an empty string and a
  // missing value look different. It also keeps || from turning a whole line into NULL. Rows that
  // existed before get the declared default: 0.0 for the amounts, 'other' for the assignment type,
  // 1 for active, and NULL where none is declared.
  const std::vector<Expected> cases = {
      {"locataire",
       {"id", "nom", "adresse", "email", "loyer", "charges", "lot_id", "owner_id", "deleted_at"},
       "SELECT quote(lot_id) || ' ' || quote(owner_id) || ' ' || quote(deleted_at) FROM locataire ORDER BY id",
       {"NULL NULL NULL", "NULL NULL NULL"}},
      {"immeuble",
       {"id", "nom", "adresse", "valeur_acquisition", "date_achat", "taxe_fonciere_annuelle", "assurance_pno_annuelle",
        "charges_non_recuperables_annuelles", "mensualite_emprunt", "date_fin_pret", "apport_initial", "owner_id",
        "deleted_at"},
       "SELECT quote(taxe_fonciere_annuelle) || ' ' || quote(assurance_pno_annuelle) || ' ' || "
       "quote(charges_non_recuperables_annuelles) || ' ' || quote(mensualite_emprunt) || ' ' || quote(date_fin_pret) "
       "|| "
       "' ' || quote(apport_initial) || ' ' || quote(owner_id) || ' ' || quote(deleted_at) FROM immeuble ORDER BY id",
       {"0.0 0.0 0.0 0.0 NULL 0.0 NULL NULL", "0.0 0.0 0.0 0.0 NULL 0.0 NULL NULL"}},
      {"bank_matching_rule",
       {"id", "keyword", "target_status", "created_at", "assignment_type", "charge_category_id", "active"},
       "SELECT quote(assignment_type) || ' ' || quote(charge_category_id) || ' ' || quote(active) "
       "FROM bank_matching_rule ORDER BY id",
       {"'other' NULL 1", "'other' NULL 1"}},
      {"artisan",
       {"id", "nom", "specialite", "rating", "rating_comment", "owner_id", "deleted_at"},
       "SELECT quote(rating) || ' ' || quote(rating_comment) || ' ' || quote(owner_id) || ' ' || quote(deleted_at) "
       "FROM artisan ORDER BY id",
       {"NULL '' NULL NULL"}},
      {"contractor_documents",
       {"id", "contractor_id", "document_type", "file_path", "owner_id"},
       "SELECT quote(owner_id) FROM contractor_documents ORDER BY id",
       {"NULL"}},
      {"audit_log",
       {"id", "timestamp", "action", "entity_type", "entity_id", "owner_id"},
       "SELECT quote(owner_id) FROM audit_log ORDER BY id",
       {"NULL"}},
  };
  // The columns are checked before the rows. If one is missing, the row query fails too, and the
  // first message is the one that explains it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    EXPECT_EQ(column_names(db_, c.table), c.columns);
    EXPECT_EQ(strings(db_, c.row_query), c.rows);
  }

  // The added references: statements 10, 29, 36 and 79 with their own delete actions.
  EXPECT_EQ(foreign_keys(db_, "locataire"), std::vector<std::string>{"lot_id -> lot(id) ON DELETE NO ACTION"});
  // A new database has SET NULL on this owner_id, from the script's declaration. Here the column
  // comes from the migration, whose reference names no delete action, so it is NO ACTION. An owner
  // named by such rows can therefore be deleted in a new database but not in one upgraded this
  // way; the log behaves the same.
  EXPECT_EQ(foreign_keys(db_, "contractor_documents"),
            (std::vector<std::string>{"contractor_id -> artisan(id) ON DELETE CASCADE",
                                      "owner_id -> owner(id) ON DELETE NO ACTION"}));
  EXPECT_EQ(foreign_keys(db_, "audit_log"), std::vector<std::string>{"owner_id -> owner(id) ON DELETE NO ACTION"});
  // Statement 79 spells out ON DELETE SET NULL, so this reference is the same in old and new
  // databases.
  EXPECT_EQ(foreign_keys(db_, "bank_matching_rule"),
            std::vector<std::string>{"charge_category_id -> charge_category(id) ON DELETE SET NULL"});
  // Statements 31 and 39 create these indexes and can work only after 29 and 36 have added the
  // columns. Moving an index ahead of its column would make it fail, and as outcomes are ignored
  // the index would just be missing.
  for (const auto& index : {"idx_contractor_documents_owner", "idx_audit_log_owner"}) {
    EXPECT_EQ(strings(db_, std::string("SELECT name FROM pragma_index_info('") + index + "')"),
              std::vector<std::string>{"owner_id"})
        << index;
  }
  // An older table keeps its older constraints: the script never alters it.
  EXPECT_EQ(unique_constraints(db_, "locataire"), std::vector<std::string>{});

  // And the next opening changes nothing more.
  const auto before = dump();
  // The upgraded file now behaves like a new one: the tables exist, the columns are found, and the
  // dump with its schema counter stays the same.
  script = db_.exec_script(fw::db::schema_script());
  ASSERT_TRUE(script) << script.error();
  (void)run_migrations(db_);
  EXPECT_EQ(dump(), before);
}

// ---- constraints ------------------------------------------------------------------------------------

struct ConstraintCase {
  std::string name;
  std::string first;   // accepted
  std::string second;  // refused with `error`, or accepted when `error` is empty
  // The full text from SQLite. For a unique constraint it names the table and columns; for a
  // foreign key it names neither, so those cases need a setup in which one reference alone can
  // fail.
  std::string error;
};

void PrintTo(const ConstraintCase& c, std::ostream* os) { *os << c.name; }

// Adds a few parent rows to a complete database, so that each case can consist of the one or two
// writes it is about.
class Constraints : public SchemaDb, public ::testing::WithParamInterface<ConstraintCase> {
 protected:
  void SetUp() override {
    SchemaDb::SetUp();
    apply_schema();
    // The cases refer to these ids. Building 2 serves the reference code used in another building,
    // transaction 1 the assignments, and hash 'h1' is already taken for the case of the repeated
    // transaction. Parents are inserted before the rows that name them because foreign keys are
    // on.
    exec(R"sql(
      INSERT INTO owner (id, name) VALUES (1, 'Bailleur principal');
      INSERT INTO immeuble (id, nom) VALUES (1, 'Les Tilleuls'), (2, 'Le Moulin');
      INSERT INTO locataire (id, nom) VALUES (1, 'Martin');
      INSERT INTO bank_account (id, label) VALUES (1, 'Compte courant');
      INSERT INTO bank_statement_import (id, bank_account_id) VALUES (1, 1);
      INSERT INTO bank_txn (id, import_id, txn_date, amount_cents, txn_hash)
          VALUES (1, 1, '2024-01-05', 50000, 'h1'), (2, 1, '2024-01-06', 1200, 'h2');
    )sql");
  }
};

TEST_P(Constraints, SecondWrite) {
  const auto& c = GetParam();
  // The first write must succeed. If it did not, the second might be refused for another reason,
  // or be accepted because there was nothing to collide with.
  exec(c.first);
  auto done = db_.exec_script(c.second);
  if (c.error.empty()) {
    EXPECT_TRUE(done) << done.error();
  } else {
    // An ASSERT, since there is no error text to read when the write went through.
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error(), c.error);
  }
}

// deleted_at is not part of the lot constraint, so a soft-deleted lot still holds its reference. A
// NULL status is stopped by NOT NULL and not by the CHECK, because a CHECK that evaluates to NULL
// passes. 'LOUE' is accepted since the CHECK compares in lower case. Cases with "SELECT 1" need no
// earlier row of their own: what they collide with, or lack, is already decided by the seed and
// the setup.
INSTANTIATE_TEST_SUITE_P(
    Cases, Constraints,
    ::testing::Values(
        ConstraintCase{"LotSameReferenceSameBuilding", "INSERT INTO lot (immeuble_id, reference_code) VALUES (1, 'A1')",
                       "INSERT INTO lot (immeuble_id, reference_code) VALUES (1, 'A1')",
                       "UNIQUE constraint failed: lot.immeuble_id, lot.reference_code"},
        ConstraintCase{"LotSameReferenceAfterSoftDelete",
                       "INSERT INTO lot (immeuble_id, reference_code) VALUES (1, 'A1');"
                       "UPDATE lot SET deleted_at = CURRENT_TIMESTAMP WHERE reference_code = 'A1'",
                       "INSERT INTO lot (immeuble_id, reference_code) VALUES (1, 'A1')",
                       "UNIQUE constraint failed: lot.immeuble_id, lot.reference_code"},
        ConstraintCase{"LotSameReferenceOtherBuilding",
                       "INSERT INTO lot (immeuble_id, reference_code) VALUES (1, 'A1')",
                       "INSERT INTO lot (immeuble_id, reference_code) VALUES (2, 'A1')", ""},
        ConstraintCase{"SecondLease", "INSERT INTO bail (locataire_id) VALUES (1)",
                       "INSERT INTO bail (locataire_id) VALUES (1)", "UNIQUE constraint failed: bail.locataire_id"},
        ConstraintCase{"SecondMonthRow", "INSERT INTO loyer_mensuel (locataire_id, mois) VALUES (1, '2024-01')",
                       "INSERT INTO loyer_mensuel (locataire_id, mois) VALUES (1, '2024-01')",
                       "UNIQUE constraint failed: loyer_mensuel.locataire_id, loyer_mensuel.mois"},
        ConstraintCase{"SecondReceipt", "INSERT INTO quittance (locataire_id, mois) VALUES (1, '2024-01')",
                       "INSERT INTO quittance (locataire_id, mois) VALUES (1, '2024-01')",
                       "UNIQUE constraint failed: quittance.locataire_id, quittance.mois"},
        ConstraintCase{"SecondExpenseSameLabel",
                       "INSERT INTO depense (locataire_id, mois, label, montant) VALUES (1, '2024-01', 'Eau', 10)",
                       "INSERT INTO depense (locataire_id, mois, label, montant) VALUES (1, '2024-01', 'Eau', 20)",
                       "UNIQUE constraint failed: depense.locataire_id, depense.mois, depense.label"},
        ConstraintCase{"SecondExpenseOtherLabel",
                       "INSERT INTO depense (locataire_id, mois, label, montant) VALUES (1, '2024-01', 'Eau', 10)",
                       "INSERT INTO depense (locataire_id, mois, label, montant) VALUES (1, '2024-01', 'Gaz', 20)", ""},
        ConstraintCase{"ReceiptWithUnknownState", "SELECT 1",
                       "INSERT INTO quittance (locataire_id, mois, etat_id) VALUES (1, '2024-01', 5)",
                       "FOREIGN KEY constraint failed"},
        ConstraintCase{"ReceiptMovedToUnknownState", "INSERT INTO quittance (locataire_id, mois) VALUES (1, '2024-01')",
                       "UPDATE quittance SET etat_id = 5", "FOREIGN KEY constraint failed"},
        ConstraintCase{"DeletingAStateInUse",
                       "INSERT INTO quittance (locataire_id, mois, etat_id) VALUES (1, '2024-01', 2)",
                       "DELETE FROM etat_quittance_ref WHERE id = 2", "FOREIGN KEY constraint failed"},
        ConstraintCase{"StateCodeTwice", "SELECT 1",
                       "INSERT INTO etat_quittance_ref (id, code, label) VALUES (5, 'GENEREE', 'Copie')",
                       "UNIQUE constraint failed: etat_quittance_ref.code"},
        ConstraintCase{"TenantWithUnknownUnit", "SELECT 1", "INSERT INTO locataire (nom, lot_id) VALUES ('Petit', 99)",
                       "FOREIGN KEY constraint failed"},
        ConstraintCase{
            "TransactionTwice", "SELECT 1",
            "INSERT INTO bank_txn (import_id, txn_date, amount_cents, txn_hash) VALUES (1, '2024-01-05', 50000, 'h1')",
            "UNIQUE constraint failed: bank_txn.txn_hash"},
        ConstraintCase{"SecondAssignment", "INSERT INTO bank_txn_assignment (bank_txn_id) VALUES (1)",
                       "INSERT INTO bank_txn_assignment (bank_txn_id) VALUES (1)",
                       "UNIQUE constraint failed: bank_txn_assignment.bank_txn_id"},
        ConstraintCase{"RuleTwice",
                       "INSERT INTO bank_matching_rule (keyword, target_status) VALUES ('EDF', 'charge_detected')",
                       "INSERT INTO bank_matching_rule (keyword, target_status) VALUES ('EDF', 'charge_detected')",
                       "UNIQUE constraint failed: bank_matching_rule.keyword, bank_matching_rule.target_status"},
        ConstraintCase{"CategoryCodeTwice", "INSERT INTO charge_category (code, label) VALUES ('EAU', 'Eau')",
                       "INSERT INTO charge_category (code, label) VALUES ('EAU', 'Eau froide')",
                       "UNIQUE constraint failed: charge_category.code"},
        ConstraintCase{"IrlQuarterTwice", "INSERT INTO irl_index (year, quarter, value) VALUES (2024, 1, 143.46)",
                       "INSERT INTO irl_index (year, quarter, value) VALUES (2024, 1, 144.0)",
                       "UNIQUE constraint failed: irl_index.year, irl_index.quarter"},
        ConstraintCase{"OnboardingUserTwice", "INSERT INTO onboarding_session (user_key) VALUES ('local_user')",
                       "INSERT INTO onboarding_session (user_key) VALUES ('local_user')",
                       "UNIQUE constraint failed: onboarding_session.user_key"},
        ConstraintCase{"OwnerScopeTwice", "INSERT INTO owner_scope (owner_id, user_key) VALUES (1, 'local_user')",
                       "INSERT INTO owner_scope (owner_id, user_key) VALUES (1, 'local_user')",
                       "UNIQUE constraint failed: owner_scope.owner_id, owner_scope.user_key"},
        ConstraintCase{"LotWithoutBuilding", "SELECT 1",
                       "INSERT INTO lot (immeuble_id, reference_code) VALUES (9, 'Z')",
                       "FOREIGN KEY constraint failed"},
        ConstraintCase{"LotStatusNull", "SELECT 1",
                       "INSERT INTO lot (immeuble_id, reference_code, statut) VALUES (1, 'B1', NULL)",
                       "NOT NULL constraint failed: lot.statut"},
        ConstraintCase{"LotStatusCapitals", "SELECT 1",
                       "INSERT INTO lot (immeuble_id, reference_code, statut) VALUES (1, 'B1', 'LOUE')", ""}),
    [](const auto& info) { return info.param.name; });

TEST_F(SchemaDb, LotStatusDefaultsToVacantAndTheCheckRefusesOtherCodes) {
  apply_schema();
  // Lot 1 gives no status, so it shows the default; the other two use the remaining codes the
  // CHECK accepts.
  exec(
      "INSERT INTO immeuble (id, nom) VALUES (1, 'Les Tilleuls');"
      "INSERT INTO lot (id, immeuble_id, reference_code) VALUES (1, 1, 'A1');"
      "INSERT INTO lot (id, immeuble_id, reference_code, statut) VALUES (2, 1, 'A2', 'loue'), (3, 1, 'A3', 'travaux')");
  EXPECT_EQ(strings(db_, "SELECT statut FROM lot ORDER BY id"),
            (std::vector<std::string>{"vacant", "loue", "travaux"}));
  // Without the guard triggers of the opening, the column's CHECK refuses the value.
  EXPECT_TRUE(error_of("INSERT INTO lot (immeuble_id, reference_code, statut) VALUES (1, 'A4', 'occupe')")
                  .starts_with("CHECK constraint failed"));
  // The start of the message is enough here, as what follows it describes the constraint itself.
  // An update is checked like an insert, so a valid row can't be turned into an invalid one.
  EXPECT_TRUE(error_of("UPDATE lot SET statut = 'occupe' WHERE id = 1").starts_with("CHECK constraint failed"));
  // Read again to show that neither refused write left a trace: no fourth lot, and lot 1 still
  // vacant.
  EXPECT_EQ(strings(db_, "SELECT statut FROM lot ORDER BY id"),
            (std::vector<std::string>{"vacant", "loue", "travaux"}));
}

TEST_F(SchemaDb, ReceiptStateDefaultsToOne) {
  apply_schema();
  exec(
      "INSERT INTO locataire (id, nom) VALUES (1, 'Martin');"
      "INSERT INTO quittance (locataire_id, mois) VALUES (1, '2024-01')");
  // 1 is the id of GENEREE among the seeded states, so a receipt inserted without a state counts
  // as generated.
  EXPECT_EQ(integer(db_, "SELECT etat_id FROM quittance"), 1);
  EXPECT_EQ(error_of("INSERT INTO quittance (locataire_id, mois, etat_id) VALUES (1, '2024-02', 5)"),
            "FOREIGN KEY constraint failed");
  // The refused receipt for February is not there; only January's remains.
  EXPECT_EQ(integer(db_, "SELECT COUNT(*) FROM quittance"), 1);
}

// ---- deletion chains ----------------------------------------------------------------------------

constexpr std::string_view kTwoTenants = R"sql(
  INSERT INTO owner (id, name) VALUES (1, 'Bailleur principal');
  INSERT INTO immeuble (id, nom) VALUES (1, 'Les Tilleuls');
  INSERT INTO lot (id, immeuble_id, reference_code, statut) VALUES (1, 1, 'A1', 'loue'), (2, 1, 'A2', 'loue');
  INSERT INTO locataire (id, nom, lot_id) VALUES (1, 'Martin', 1), (2, 'Durand', 2);
  INSERT INTO bail (id, locataire_id) VALUES (1, 1), (2, 2);
  INSERT INTO loyer_mensuel (id, locataire_id, mois) VALUES (1, 1, '2024-01'), (2, 1, '2024-02'), (3, 2, '2024-01');
  INSERT INTO depense (locataire_id, mois, label, montant) VALUES (1, '2024-01', 'Eau', 10), (2, '2024-01', 'Eau', 12);
  INSERT INTO quittance (locataire_id, mois) VALUES (1, '2024-01'), (1, '2024-02'), (2, '2024-01');
  INSERT INTO rent_revision_event (bail_id, locataire_id, old_rent, new_rent, irl_old, irl_new, effective_date)
      VALUES (1, 1, 500, 510, 140.0, 142.8, '2024-01-01'), (2, 2, 600, 612, 140.0, 142.8, '2024-01-01');
  INSERT INTO arrears_case (id, locataire_id, mois, amount_due) VALUES (1, 1, '2024-02', 500), (2, 2, '2024-01', 100);
  INSERT INTO reminder_event (arrears_case_id, step_no) VALUES (1, 1), (1, 2), (2, 1);
  INSERT INTO charge_regularization (bail_id, period_start, period_end, total_provision, total_expense, balance)
      VALUES (1, '2023-01-01', '2023-12-31', 600, 650, 50), (2, '2023-01-01', '2023-12-31', 600, 550, -50);
  INSERT INTO bank_account (id, label) VALUES (1, 'Compte courant');
  INSERT INTO bank_statement_import (id, bank_account_id) VALUES (1, 1);
  INSERT INTO bank_txn (id, import_id, txn_date, amount_cents, txn_hash)
      VALUES (1, 1, '2024-01-05', 50000, 'h1'), (2, 1, '2024-01-06', 60000, 'h2');
  INSERT INTO payment_match (id, bank_txn_id, loyer_id) VALUES (1, 1, 1), (2, 2, 3);
  INSERT INTO bank_txn_assignment (id, bank_txn_id, locataire_id, lot_id, assignment_type)
      VALUES (1, 1, 1, 1, 'rent'), (2, 2, 2, 2, 'rent');
  INSERT INTO travaux (id, immeuble_id, lot_id, titre) VALUES (1, 1, 1, 'Peinture'), (2, 1, 2, 'Plomberie');
)sql";

struct CountCheck {
  // Has to answer a single integer, as the queries with COUNT(*) do.
  std::string query;
  std::int64_t expected;
};

void expect_counts(Database& db, const std::vector<CountCheck>& checks) {
  // The query is part of the message, because the line reported is the same for every check of a
  // list. EXPECT lets the rest run, so one broken link of a chain doesn't hide the others.
  for (const auto& check : checks) EXPECT_EQ(integer(db, check.query), check.expected) << check.query;
}

TEST_F(SchemaDb, DeletingATenantDeletesItsRowsAndClearsItsReferences) {
  apply_schema();
  exec(kTwoTenants);
  // Tenant 1 has the larger share of the rows: two months, two receipts and two reminders, against
  // one of each for tenant 2. Nearly every table should come down to a single row, tenant 2's.
  exec("DELETE FROM locataire WHERE id = 1");
  // Some rows go at second hand: reminders through the arrears case, revisions and regularizations
  // through the lease. Bank rows are kept with the reference cleared: match 1 loses its month,
  // which was deleted with the tenant, and assignment 1 loses the tenant but keeps lot 1. The lots
  // stay, since the tenant names the lot and not the reverse.
  expect_counts(
      db_, {
               {"SELECT COUNT(*) FROM locataire", 1},
               {"SELECT COUNT(*) FROM bail", 1},
               {"SELECT COUNT(*) FROM bail WHERE locataire_id = 2", 1},
               {"SELECT COUNT(*) FROM loyer_mensuel", 1},
               {"SELECT COUNT(*) FROM loyer_mensuel WHERE locataire_id = 2", 1},
               {"SELECT COUNT(*) FROM depense", 1},
               {"SELECT COUNT(*) FROM quittance", 1},
               {"SELECT COUNT(*) FROM rent_revision_event", 1},
               {"SELECT COUNT(*) FROM arrears_case", 1},
               {"SELECT COUNT(*) FROM reminder_event", 1},
               {"SELECT COUNT(*) FROM reminder_event WHERE arrears_case_id = 2", 1},
               {"SELECT COUNT(*) FROM charge_regularization", 1},
               {"SELECT COUNT(*) FROM charge_regularization WHERE bail_id = 2", 1},
               {"SELECT COUNT(*) FROM payment_match", 2},
               {"SELECT COUNT(*) FROM payment_match WHERE id = 1 AND loyer_id IS NULL", 1},
               {"SELECT COUNT(*) FROM payment_match WHERE id = 2 AND loyer_id = 3", 1},
               {"SELECT COUNT(*) FROM bank_txn_assignment", 2},
               {"SELECT COUNT(*) FROM bank_txn_assignment WHERE id = 1 AND locataire_id IS NULL AND lot_id = 1", 1},
               {"SELECT COUNT(*) FROM bank_txn_assignment WHERE id = 2 AND locataire_id = 2", 1},
               {"SELECT COUNT(*) FROM lot", 2},
           });
}

TEST_F(SchemaDb, DeletingAUnitIsRefusedWhileATenantNamesIt) {
  apply_schema();
  exec(kTwoTenants);
  // The tenant's reference to its lot has no delete action, so the deletion is refused. The
  // clearing of the works and the assignments, which the same deletion would bring, does not
  // happen either.
  EXPECT_EQ(error_of("DELETE FROM lot WHERE id = 2"), "FOREIGN KEY constraint failed");
  EXPECT_EQ(integer(db_, "SELECT COUNT(*) FROM lot"), 2);
  // Once no tenant names the lot it can go. The work and the bank assignment that named it remain
  // with lot_id NULL, and the assignment keeps its tenant.
  exec("UPDATE locataire SET lot_id = NULL WHERE id = 2; DELETE FROM lot WHERE id = 2");
  expect_counts(
      db_, {
               {"SELECT COUNT(*) FROM lot", 1},
               {"SELECT COUNT(*) FROM travaux", 2},
               {"SELECT COUNT(*) FROM travaux WHERE id = 2 AND lot_id IS NULL", 1},
               {"SELECT COUNT(*) FROM travaux WHERE id = 1 AND lot_id = 1", 1},
               {"SELECT COUNT(*) FROM bank_txn_assignment WHERE id = 2 AND lot_id IS NULL AND locataire_id = 2", 1},
           });
}

TEST_F(SchemaDb, DeletingAnOwner) {
  apply_schema();
  // The two owners differ in one point: landlord 2 is named by a tenant, landlord 1 by nobody. The
  // log entry and the contractor document belong to owner 1.
  exec(R"sql(
    INSERT INTO owner (id, name) VALUES (1, 'SCI Les Tilleuls'), (2, 'Bailleur principal');
    INSERT INTO bailleur (id, owner_id, nom) VALUES (1, 1, 'SCI'), (2, 2, 'Moi');
    INSERT INTO owner_scope (owner_id, user_key) VALUES (1, 'local_user'), (2, 'local_user');
    INSERT INTO audit_log (owner_id, action, entity_type) VALUES (1, 'CREATE', 'immeuble');
    INSERT INTO artisan (id, nom) VALUES (1, 'Plomberie Roux');
    INSERT INTO contractor_documents (contractor_id, owner_id, file_path) VALUES (1, 1, '/docs/a.pdf');
    INSERT INTO locataire (id, nom, bailleur_id) VALUES (1, 'Martin', 2);
  )sql");
  // What belongs to the owner, its landlord identity and its scope, is deleted with it; the log
  // entry and the document stay and lose only the owner. In a new database the script declares SET
  // NULL for both.
  exec("DELETE FROM owner WHERE id = 1");
  expect_counts(db_, {
                         {"SELECT COUNT(*) FROM bailleur", 1},
                         {"SELECT COUNT(*) FROM owner_scope", 1},
                         {"SELECT COUNT(*) FROM audit_log WHERE owner_id IS NULL", 1},
                         {"SELECT COUNT(*) FROM contractor_documents WHERE owner_id IS NULL", 1},
                     });
  // Owner 2's landlord identity is named by a tenant.
  EXPECT_EQ(error_of("DELETE FROM owner WHERE id = 2"), "FOREIGN KEY constraint failed");
  // The refusal comes from the second link of the chain: the owner's deletion would take landlord
  // 2, which the tenant names without a delete action. SQLite undoes the whole statement, so the
  // owner is still there.
  EXPECT_EQ(integer(db_, "SELECT COUNT(*) FROM owner"), 1);
}

TEST_F(SchemaDb, DeletionChainsOfTheFollowUpTables) {
  apply_schema();
  exec(kTwoTenants);
  // Ties one row of each follow-up table to the data of kTwoTenants: a category used by an
  // invoice, a rule and both assignments, and a contractor used by a document and by work 1.
  exec(R"sql(
    INSERT INTO charge_category (id, code, label) VALUES (1, 'EAU', 'Eau');
    INSERT INTO charge_expense (building_id, category_id, invoice_date, amount) VALUES (1, 1, '2024-01-10', 120);
    INSERT INTO bank_matching_rule (keyword, target_status, charge_category_id) VALUES ('VEOLIA', 'charge_detected', 1);
    UPDATE bank_txn_assignment SET charge_category_id = 1;
    INSERT INTO artisan (id, nom) VALUES (1, 'Plomberie Roux');
    INSERT INTO contractor_documents (contractor_id, file_path) VALUES (1, '/docs/a.pdf');
    UPDATE travaux SET artisan_id = 1 WHERE id = 1;
    INSERT INTO work_documents (work_id, file_path) VALUES (1, '/docs/devis.pdf');
  )sql");
  // A deleted category leaves its users in place with category NULL, both assignments included.
  exec("DELETE FROM charge_category WHERE id = 1");
  // The contractor takes its own documents with it, but work 1 stays, without a contractor, and so
  // does the work's document. That one depends on the work and goes only when the work does, in
  // the next step.
  exec("DELETE FROM artisan WHERE id = 1");
  expect_counts(db_, {
                         {"SELECT COUNT(*) FROM charge_expense WHERE category_id IS NULL", 1},
                         {"SELECT COUNT(*) FROM bank_matching_rule WHERE charge_category_id IS NULL", 1},
                         {"SELECT COUNT(*) FROM bank_txn_assignment WHERE charge_category_id IS NULL", 2},
                         {"SELECT COUNT(*) FROM contractor_documents", 0},
                         {"SELECT COUNT(*) FROM travaux WHERE id = 1 AND artisan_id IS NULL", 1},
                         {"SELECT COUNT(*) FROM work_documents", 1},
                     });
  exec("DELETE FROM travaux WHERE id = 1");
  EXPECT_EQ(integer(db_, "SELECT COUNT(*) FROM work_documents"), 0);
  // One deletion runs down four tables: the account's import, its transactions, then their matches
  // and assignments. The three rent months are only pointed at by the matches, so they are
  // untouched.
  exec("DELETE FROM bank_account WHERE id = 1");
  expect_counts(db_, {
                         {"SELECT COUNT(*) FROM bank_statement_import", 0},
                         {"SELECT COUNT(*) FROM bank_txn", 0},
                         {"SELECT COUNT(*) FROM payment_match", 0},
                         {"SELECT COUNT(*) FROM bank_txn_assignment", 0},
                         {"SELECT COUNT(*) FROM loyer_mensuel", 3},
                     });
  // Deleting a building deletes its units once no tenant names them, and clears its invoices.
  exec("UPDATE locataire SET lot_id = NULL; DELETE FROM immeuble WHERE id = 1");
  // One work is expected because work 1 was deleted above. Work 2 loses its building directly and
  // its lot through the cascade, so both of its references are NULL.
  expect_counts(db_, {
                         {"SELECT COUNT(*) FROM lot", 0},
                         {"SELECT COUNT(*) FROM charge_expense WHERE building_id IS NULL", 1},
                         {"SELECT COUNT(*) FROM travaux WHERE immeuble_id IS NULL AND lot_id IS NULL", 1},
                     });
}

// ---- row ids ---------------------------------------------------------------------------------------

struct IdCase {
  // Also the table the DELETE works on and the name of the test case.
  std::string table;
  std::string insert;  // ?1 makes each row distinct
};

void PrintTo(const IdCase& c, std::ostream* os) { *os << c.table; }

class RowIds : public SchemaDb, public ::testing::WithParamInterface<IdCase> {};

TEST_P(RowIds, LargestIdIsReusedAfterItsDeletion) {
  apply_schema();
  // Parents for the inserts that need one: lots name building 100, months and receipts name tenant
  // 100. For immeuble and locataire themselves this row raises the start, so their three rows are
  // expected at 101 to 103.
  exec("INSERT INTO immeuble (id, nom) VALUES (100, 'Base'); INSERT INTO locataire (id, nom) VALUES (100, 'Base')");
  const auto& c = GetParam();
  std::int64_t last = 0;
  for (int i = 1; i <= 3; ++i) {
    // The number keeps unique columns apart, as in the months '2024-01' to '2024-03'.
    auto done = db_.exec(c.insert, i);
    ASSERT_TRUE(done) << done.error();
    last = db_.last_insert_rowid();
  }
  // A table name can't be bound as a parameter, so it is joined into the text; the id is bound.
  auto removed = db_.exec("DELETE FROM " + c.table + " WHERE id = ?1", last);
  ASSERT_TRUE(removed) << removed.error();
  auto again = db_.exec(c.insert, 4);
  ASSERT_TRUE(again) << again.error();
  // Without AUTOINCREMENT SQLite gives a new row the largest id in the table plus one. With rows
  // 1, 2 and 3 and the third deleted, the next insert gets 3 again. An id kept outside these
  // tables can thus come to mean another row.
  EXPECT_EQ(db_.last_insert_rowid(), last);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, RowIds,
    ::testing::Values(
        IdCase{"owner", "INSERT INTO owner (name) VALUES ('Owner ' || ?1)"},
        IdCase{"immeuble", "INSERT INTO immeuble (nom) VALUES ('Immeuble ' || ?1)"},
        IdCase{"lot", "INSERT INTO lot (immeuble_id, reference_code) VALUES (100, 'L' || ?1)"},
        IdCase{"locataire", "INSERT INTO locataire (nom) VALUES ('Locataire ' || ?1)"},
        IdCase{"loyer_mensuel", "INSERT INTO loyer_mensuel (locataire_id, mois) VALUES (100, '2024-0' || ?1)"},
        IdCase{"quittance", "INSERT INTO quittance (locataire_id, mois) VALUES (100, '2024-0' || ?1)"},
        IdCase{"artisan", "INSERT INTO artisan (nom) VALUES ('Artisan ' || ?1)"},
        IdCase{"travaux", "INSERT INTO travaux (titre) VALUES ('Travaux ' || ?1)"},
        IdCase{"audit_log", "INSERT INTO audit_log (action, entity_type, entity_id) VALUES ('CREATE', 'lot', ?1)"},
        IdCase{"trash_entry", "INSERT INTO trash_entry (entity_type, entity_id) VALUES ('lot', ?1)"},
        IdCase{"bank_account", "INSERT INTO bank_account (label) VALUES ('Compte ' || ?1)"},
        IdCase{"charge_category", "INSERT INTO charge_category (code, label) VALUES ('C' || ?1, 'x')"},
        IdCase{"calendar_event",
               "INSERT INTO calendar_event (event_type, title, due_date) VALUES ('manual', 'E' || ?1, '2024-01-01')"}),
    [](const auto& info) { return info.param.table; });

}  // namespace

// Opening a database runs the program's additions after the migrations; a
// second opening finds them and changes nothing.
TEST(AddedStatements, OpeningAddsTheMonthIndexesOnce) {
  fw::test::TempDir dir;
  const auto path = dir.path() / "fenwara.db";
  // The connection lives inside the loop body and is closed at its end, so the second pass opens a
  // file already complete. This goes through fw::db::open_database, the full opening, unlike the
  // SchemaDb tests.
  for (int opening = 0; opening < 2; ++opening) {
    auto db = fw::db::open_database(path);
    ASSERT_TRUE(db) << db.error();
    for (const char* index : {"idx_loyer_mois", "idx_quittance_mois"}) {
      // The count is 1 on both passes: the first must create the index, the second must accept
      // that it exists.
      EXPECT_EQ(integer(*db, std::string("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = '") +
                                 index + "'"),
                1)
          << index;
    }
  }
}

// A database the program wrote before a month recorded the rent and charges it
// is owed under (made through its commands: a rent raised after three paid
// months, charges raised above what two months were owed, a tenant in the
// trash). Opening it fills the two columns from each month's due less its
// expense lines and changes no stored figure; the months then keep their due.
TEST(AddedStatements, MonthsOfAnOlderDatabaseRecordWhatTheyWereOwed) {
  fw::test::TempDir dir;
  const auto path = dir.path() / "fenwara.db";
  // The opening upgrades the file in place, so the work is done on a copy and the stored database
  // keeps its older form for the next run.
  std::filesystem::copy_file(std::filesystem::path(FW_TESTS_DIR) / "db/fixtures/months_before_recorded_dues.db", path);
  std::map<std::string, std::vector<std::string>> before;
  {
    // Opened with the wrapper alone, which reads the file without upgrading it. The ASSERT on the
    // column makes sure the file is really from before the change; otherwise the test would prove
    // nothing.
    auto raw = Database::open(path.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(raw) << raw.error();
    ASSERT_FALSE(*raw->has_column("loyer_mensuel", "loyer_du"));
    auto rows = fw::test::table_rows(*raw);
    ASSERT_TRUE(rows) << rows.error();
    before = std::move(*rows);
  }
  const auto recorded = [](Database& db) {
    // The values are joined as text by SQLite, where a REAL keeps its decimal: 600 reads as 600.0.
    // Ordering by the month's id gives a fixed sequence to compare.
    return *db.query_all<std::string>(R"sql(
      SELECT t.nom || ' ' || m.mois || ' ' || m.loyer_du || ' ' || m.charges_du || ' ' || m.total_du
        FROM loyer_mensuel m JOIN locataire t ON t.id = m.locataire_id ORDER BY m.id)sql");
  };
  // Rent plus charges equals the due except where expense lines exist. Alice's February is due 680
  // for 600 + 50, which leaves 30 of lines. Bruno's is due 560.75 for 580.75, so his lines there
  // come to -20.
  const std::vector<std::string> want = {
      "Alice Martin 2026-01 600.0 50.0 650.0", "Alice Martin 2026-02 600.0 50.0 680.0",
      "Alice Martin 2026-03 600.0 50.0 650.0", "Bruno Petit 2026-01 0.0 580.75 580.75",
      "Bruno Petit 2026-02 0.0 580.75 560.75", "Chloe Roux 2026-01 410.0 0.0 410.0",
  };
  {
    auto db = fw::db::open_database(path);
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(recorded(*db), want);
    auto after = fw::test::table_rows(*db);
    ASSERT_TRUE(after) << after.error();
    // The periods are a table of their own, rebuilt from these months; the
    // documents folders used, added since too, stay empty: the opening alone files nothing.
    ASSERT_EQ(after->erase("rent_period"), 1U);
    // erase answers the number of entries removed, so rent_period must have been there. After it,
    // one table more than before may remain: the documents folders.
    ASSERT_EQ(after->size(), before.size() + 1);
    EXPECT_TRUE(after->at("documents_folder_used").empty());
    for (const auto& [table, rows] : before) {
      SCOPED_TRACE(table);
      // at() throws if a table has disappeared in the upgrade, where operator[] would quietly add
      // an empty one.
      const auto& now = after->at(table);
      ASSERT_EQ(now.size(), rows.size());
      // The month rows gain the two columns at their end; nothing else changes.
      for (std::size_t i = 0; i < rows.size(); ++i) {
        if (table == "loyer_mensuel") {
          // A row is written as its fields joined by "|". The old text followed by a separator
          // shows that the earlier fields are unchanged and that something was added after them.
          EXPECT_TRUE(now[i].starts_with(rows[i] + "|")) << now[i];
        } else {
          EXPECT_EQ(now[i], rows[i]);
        }
      }
    }
    // Opened by yet another version: the fill finds nothing left to do.
    ASSERT_TRUE(db->exec("UPDATE loyer_mensuel SET loyer_du = loyer_du + 1 WHERE mois = '2026-03'"));
    // The stored version now differs from the program's, so the next opening runs its upgrade
    // again. The rent of March was set to 601 just before, a value a second fill would overwrite.
    ASSERT_TRUE(db->exec("PRAGMA user_version = 12345"));
  }
  auto db = fw::db::open_database(path);
  ASSERT_TRUE(db) << db.error();
  // 601 is still there, so a month that already has its figures is not filled again. The value is
  // then put back to 600 for the last part of the test.
  EXPECT_EQ(integer(*db, "SELECT COUNT(*) FROM loyer_mensuel WHERE loyer_du = 601"), 1);
  ASSERT_TRUE(db->exec("UPDATE loyer_mensuel SET loyer_du = 600 WHERE mois = '2026-03'"));

  // Alice's rent was raised to 700 after her three months were paid: a
  // comment on January leaves them owed what they were, with nothing left.
  fw::AppState state(dir.path(), dir.path(), std::move(*db));
  // Saves January with the same 650 and only a comment added. The tenant's present rent is 700, so
  // taking that instead of the recorded 600 would change the due and show in the comparison below.
  ASSERT_TRUE(fw::upsert_loyer(state, fw::LoyerForm{1, "2026-01", 650, 0, "2026-01-05", "virement", "Vu"}));
  EXPECT_EQ(recorded(state.connection), want);
  // February leaves 680 - 650 = 30 unpaid and March nothing, so both months carry a running
  // balance of 30. January comes before that debt, which is why 2 rows are expected and not 3.
  EXPECT_EQ(integer(state.connection,
                    "SELECT COUNT(*) FROM loyer_mensuel WHERE locataire_id = 1 AND "
                    "reste_a_charge = total_du - 650 AND encours_cumule = 30"),
            2);
}

namespace {

// The periods of each tenant as "name: from loyer charges; ...", by tenant id.
std::vector<std::string> periods_by_tenant(Database& db) {
  // The inner query sorts by month before group_concat joins the periods. quote() makes the first
  // period's empty month visible as '', giving lines such as "Alice Martin: '' 600.0 50.0;
  // '2025-03' 700.0 50.0". The inner join leaves out a tenant without periods, so a missing one
  // shortens the list.
  return *db.query_all<std::string>(R"sql(
    SELECT t.nom || ':' || group_concat(' ' || quote(p.from_month) || ' ' || p.loyer || ' ' || p.charges, ';')
      FROM locataire t JOIN (SELECT * FROM rent_period ORDER BY locataire_id, from_month) p ON p.locataire_id = t.id
     GROUP BY t.id ORDER BY t.id)sql");
}

}  // namespace

// A database the program wrote before tenants kept their rent by period (made
// through its commands): Alice's rent raised from March inside her stored
// months, Bruno's charges raised from a month after his last one, Chloé with
// no month, Denis revised by the index from August then put in the trash,
// Émile raised for one month and back. Opening it gives each tenant the
// periods its months record, and a last one with its present figures when they
// differ from its last month's; no stored figure changes. A month entered late
// then takes its own period's rent.
TEST(AddedStatements, TenantsOfAnOlderDatabaseGetThePeriodsTheirMonthsRecord) {
  fw::test::TempDir dir;
  const auto path = dir.path() / "fenwara.db";
  std::filesystem::copy_file(std::filesystem::path(FW_TESTS_DIR) / "db/fixtures/months_before_rent_periods.db", path);
  std::map<std::string, std::vector<std::string>> before;
  {
    auto raw = Database::open(path.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(raw) << raw.error();
    // Confirms that the file has no periods yet, so those found after the opening were made by it.
    ASSERT_EQ(integer(*raw, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'rent_period'"), 0);
    auto rows = fw::test::table_rows(*raw);
    ASSERT_TRUE(rows) << rows.error();
    before = std::move(*rows);
  }
  // The first seven characters of the local date, YYYY-MM. Bruno's higher charges appear in no
  // stored month, so his new period is expected to start in the month the file is opened, which
  // depends on the day of the run.
  const std::string current_month = fw::local_today().substr(0, 7);
  // The first period has an empty month and so covers everything before the next one. Chloé has no
  // month and gets a single period with her present figures. Émile's return to 800 is a third
  // period and not a merger with the first, because December lies between them.
  const std::vector<std::string> want = {
      "Alice Martin: '' 600.0 50.0; '2025-03' 700.0 50.0",
      "Bruno Petit: '' 500.0 40.0; '" + current_month + "' 500.0 45.0",
      "Chloé Roux: '' 410.0 0.0",
      "Denis Morel: '' 650.0 20.0; '2025-08' 665.6 20.0",
      "Émile Blanc: '' 800.0 60.0; '2025-12' 820.0 60.0; '2026-01' 800.0 60.0",
  };
  {
    auto db = fw::db::open_database(path);
    ASSERT_TRUE(db) << db.error();
    EXPECT_EQ(periods_by_tenant(*db), want);
    auto after = fw::test::table_rows(*db);
    ASSERT_TRUE(after) << after.error();
    ASSERT_EQ(after->erase("rent_period"), 1U);
    // The documents folders used, a table of the same upgrade: the opening alone files nothing.
    EXPECT_TRUE(after->at("documents_folder_used").empty());
    // With the two new tables taken out, the rest must equal the copy taken before the opening,
    // table by table and row by row.
    ASSERT_EQ(after->erase("documents_folder_used"), 1U);
    EXPECT_EQ(*after, before);

    // Opened by yet another version: the tenants that have periods keep them.
    ASSERT_TRUE(db->exec("DELETE FROM rent_period WHERE from_month = '2025-03'"));
    // Alice's second period was deleted just before. A changed version makes the next opening
    // upgrade again, which shows whether it would rebuild the periods of a tenant that still has
    // one.
    ASSERT_TRUE(db->exec("PRAGMA user_version = 12345"));
  }
  auto db = fw::db::open_database(path);
  ASSERT_TRUE(db) << db.error();
  // Alice has the lowest tenant id, so she is first in the list. Her deleted period has not come
  // back: having one period left was enough for the opening to leave her alone. The insert that
  // follows restores it for the months entered next.
  EXPECT_EQ(periods_by_tenant(*db).front(), "Alice Martin: '' 600.0 50.0");
  ASSERT_TRUE(
      db->exec("INSERT INTO rent_period (locataire_id, from_month, loyer, charges) VALUES (1, '2025-03', 700, 50)"));

  // May was never entered: entered now, it is owed Alice's rent from March on,
  // and December 2024, before her first month, the rent of her first period.
  fw::AppState state(dir.path(), dir.path(), std::move(*db));
  // The months are entered out of order, May first and then a month before all the others, so the
  // rent can't be taken from the month entered last.
  ASSERT_TRUE(fw::upsert_loyer(state, fw::LoyerForm{1, "2025-05", 750, 0, "2025-05-05", "virement", std::nullopt}));
  ASSERT_TRUE(fw::upsert_loyer(state, fw::LoyerForm{1, "2024-12", 650, 0, "2024-12-05", "virement", std::nullopt}));
  const auto month = [&](const std::string& mois) {
    // Rent, charges, due and remainder of one month of tenant 1, joined as text in that order.
    return *state.connection.query_one<std::string>(
        "SELECT loyer_du || ' ' || charges_du || ' ' || total_du || ' ' || reste_a_charge FROM loyer_mensuel "
        "WHERE locataire_id = 1 AND mois = ?1",
        mois);
  };
  // May falls in the period from 2025-03: 700 + 50 = 750, paid in full. December 2024 falls before
  // it, in the period with the empty month: 600 + 50 = 650, also paid, so both end with nothing
  // left.
  EXPECT_EQ(month("2025-05"), "700.0 50.0 750.0 0.0");
  EXPECT_EQ(month("2024-12"), "600.0 50.0 650.0 0.0");
}

// The rebuild of the periods fails (here a trigger of the file's own refuses
// its rows): the opening answers the failure, writes no period, and leaves the
// file's version as it was, so that the next opening tries again.
TEST(AddedStatements, APeriodRebuildThatFailsFailsTheOpeningAndWritesNothing) {
  fw::test::TempDir dir;
  const auto path = dir.path() / "fenwara.db";
  std::filesystem::copy_file(std::filesystem::path(FW_TESTS_DIR) / "db/fixtures/months_before_rent_periods.db", path);
  std::int64_t version = 0;
  {
    auto raw = Database::open(path.string(), SQLITE_OPEN_READWRITE);
    ASSERT_TRUE(raw) << raw.error();
    // Read before the failed opening, to be compared with the version found after it.
    version = integer(*raw, "PRAGMA user_version");
    // The table is created ahead with the trigger on it, so the opening finds it there and meets
    // the refusal at its first insert. RAISE(ABORT) makes that insert fail with the given text.
    ASSERT_TRUE(raw->exec_script(R"sql(
      CREATE TABLE rent_period (id INTEGER PRIMARY KEY, locataire_id INTEGER NOT NULL, from_month TEXT NOT NULL,
                                loyer REAL NOT NULL, charges REAL NOT NULL, UNIQUE (locataire_id, from_month));
      CREATE TRIGGER refuse_period BEFORE INSERT ON rent_period BEGIN SELECT RAISE(ABORT, 'disque plein'); END;)sql"));
  }
  auto db = fw::db::open_database(path);
  ASSERT_FALSE(db.has_value());
  // The text of the trigger comes through as it is, with nothing put before or after it.
  EXPECT_EQ(db.error(), "disque plein");
  // Looks at the file through the plain wrapper, since the full opening would try the upgrade
  // again and fail the same way.
  auto raw = Database::open(path.string(), SQLITE_OPEN_READWRITE);
  ASSERT_TRUE(raw) << raw.error();
  EXPECT_EQ(integer(*raw, "SELECT COUNT(*) FROM rent_period"), 0);
  // An unchanged version is what makes the next opening repeat the upgrade. Had it been raised
  // despite the failure, the tenants would stay without periods.
  EXPECT_EQ(integer(*raw, "PRAGMA user_version"), version);
}
