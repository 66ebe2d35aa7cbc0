/*
 * Runs one command call at a time against a seeded database in a temporary folder and aborts the
 * process when the outcome breaks a rule. The constructor builds the folders, opens the database,
 * replays the seed calls, then keeps an in-memory copy, table hashes and a set of change counters.
 * run() enters the work folder, rewrites paths in the arguments, makes the call, checks the answer
 * and puts back what moved. The counters decide whether the slow work is needed: hashing after a
 * refusal, copying the database back after a success. Seeding must precede the snapshot, and an
 * open transaction must be caught before the restore.
 */
#include "sandbox.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

#include "db/database.hpp"
#include "lib/dispatcher.hpp"
#include "util/text.hpp"

namespace fw::fuzz {

namespace {

// The data every input starts from: two owners, buildings and lots, tenants
// with a lease, months and expense lines, a receipt, a trash entry.
constexpr const char* kSeedCalls[][2] = {
    {"save_bailleur",
     R"({"bailleur":{"id":0,"nom":"Claire Fontaine","societe":"","adresse":"12 rue Victor Hugo","codepostal":"69002",
        "ville":"Lyon","siret":"","email":"claire@example.org","telephone":"0601020304","signature_path":""}})"},
    {"create_immeuble",
     R"({"form":{"id":null,"nom":"Les Tilleuls","adresse":"4 avenue des Tilleuls, Lyon","commentaire":"",
        "valeur_acquisition":250000,"date_achat":"2019-06-01","taxe_fonciere_annuelle":1200,
        "assurance_pno_annuelle":180,"charges_non_recuperables_annuelles":300,"mensualite_emprunt":950,
        "date_fin_pret":"2039-06-01","apport_initial":30000}})"},
    {"create_immeuble",
     R"({"form":{"id":null,"nom":"Résidence du Parc","adresse":"8 rue du Parc, Villeurbanne","commentaire":"Copropriété",
        "valeur_acquisition":180000.5,"date_achat":null,"taxe_fonciere_annuelle":900,"assurance_pno_annuelle":0,
        "charges_non_recuperables_annuelles":0,"mensualite_emprunt":0,"date_fin_pret":null,"apport_initial":0}})"},
    {"create_lot",
     R"({"form":{"id":null,"immeuble_id":1,"reference_code":"A1","type_lot":"appartement","surface":42.5,"pieces":2,
        "dpe":"C","loyer_cible":650,"charges":50,"statut":"loue","commentaire":""}})"},
    {"create_lot",
     R"({"form":{"id":null,"immeuble_id":1,"reference_code":"A2","type_lot":"studio","surface":19,"pieces":1,
        "dpe":"E","loyer_cible":420,"charges":30,"statut":"vacant","commentaire":""}})"},
    {"create_lot",
     R"({"form":{"id":null,"immeuble_id":2,"reference_code":"P-3","type_lot":"appartement","surface":67,"pieces":3,
        "dpe":"B","loyer_cible":890,"charges":80,"statut":"loue","commentaire":""}})"},
    {"create_locataire",
     R"({"form":{"id":null,"nom":"Jeanne Martin","adresse":"3 rue des Lilas","codepostal":"69003","ville":"Lyon",
        "logement":"A1","lot_id":1,"email":"jeanne@example.org","telephone":"0612345678","loyer":600,"charges":50,
        "caf_fixe":120,"encours_initial":0}})"},
    {"create_locataire",
     R"({"form":{"id":null,"nom":"Paul Durand","adresse":"8 rue du Parc","codepostal":"69100","ville":"Villeurbanne",
        "logement":"P-3","lot_id":3,"email":"","telephone":"","loyer":810,"charges":80,"caf_fixe":null,
        "encours_initial":150.25}})"},
    {"create_locataire",
     R"({"form":{"id":null,"nom":"Ancien Locataire","adresse":"","codepostal":"","ville":"","logement":"",
        "lot_id":null,"email":"","telephone":"","loyer":400,"charges":0,"caf_fixe":null,"encours_initial":0}})"},
    {"save_bail",
     R"({"bail":{"id":null,"locataire_id":1,"type_bail":"vide","date_debut":"2023-09-01","date_fin":null,
        "date_revision_anniversaire":"09-01","indice_irl_reference":"2023-T2","duree_mois":36,"depot_garantie":600,
        "caution":"Bernard Martin","revision_annuelle":true,"preavis_mois":3,"garant_nom":"Bernard Martin",
        "garant_email":"bernard@example.org","garant_telephone":"0611223344","notes":""}})"},
    {"upsert_loyer",
     R"({"form":{"locataire_id":1,"mois":"2024-01","montant_locataire":530,"montant_caf":120,
        "paiement_date":"2024-01-05","paiement_moyen":"virement","commentaire":null}})"},
    {"upsert_loyer",
     R"({"form":{"locataire_id":1,"mois":"2024-02","montant_locataire":400,"montant_caf":120,
        "paiement_date":"2024-02-07","paiement_moyen":"chèque","commentaire":"retard"}})"},
    {"upsert_loyer",
     R"({"form":{"locataire_id":2,"mois":"2024-01","montant_locataire":890,"montant_caf":0,
        "paiement_date":null,"paiement_moyen":null,"commentaire":null}})"},
    {"upsert_depense",
     R"({"form":{"id":null,"locataire_id":1,"mois":"2024-02","label":"Réparation robinet","montant":45.9}})"},
    {"generate_quittance", R"({"locataireId":1,"mois":"2024-01"})"},
    {"save_owner",
     R"({"form":{"id":null,"name":"SCI Les Glycines","legal_type":"sci","email":"sci@example.org",
        "phone":"0478000000","active":true}})"},
    {"soft_delete_entity", R"({"entityType":"locataire","entityId":3,"reason":"Départ"})"},
};

// FNV-1a: the byte is xored in first, then the hash is multiplied; swapping the two gives another
// hash. The running hash is passed in and returned, so callers chain values by feeding the result
// back. With size 0 the pointer is not read, which covers the null pointer SQLite returns for an
// empty blob.
std::uint64_t fnv1a(std::uint64_t hash, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    hash ^= bytes[i];
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The precision arguments are needed because a string_view need not end in a zero byte; the
// arguments are cut at 2000 bytes. abort() skips the atexit handlers, so the temporary folder and
// its database stay on disk after a violation.
[[noreturn]] void violation(std::string_view command, std::string_view args, const std::string& what) {
  std::fprintf(stderr, "\n==== command layer violation ====\ncommand: %.*s\narguments: %.*s\n%s\n",
               static_cast<int>(command.size()), command.data(),
               static_cast<int>(std::min<std::size_t>(args.size(), 2000)), args.data(), what.c_str());
  std::abort();
}

// Deletes what lies directly in the folder, subfolders with their contents, except the entry named
// `keep`. An empty `keep` matches no entry, so everything goes. A missing folder sets `ec` and the
// loop does not start.
void remove_children(const std::filesystem::path& folder, std::string_view keep) {
  std::error_code ec;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (it->path().filename() == keep) continue;
    // A separate error code, so one entry that cannot be removed does not end the walk.
    std::error_code remove_ec;
    std::filesystem::remove_all(it->path(), remove_ec);
  }
}

}  // namespace

// Whole names are compared, except for the "plugin:" prefix. fuzzable_commands() accepts whatever
// is not matched here, so a new command that acts outside the sandbox has to be added to this
// list.
bool is_left_out(std::string_view command) {
  return command == "select_file" || command == "select_folder" || command == "send_quittance_email" ||
         command == "send_all_ready_quittances" || command == "send_arrears_reminder_emails" || command == "open_pdf" ||
         command == "open_quittances_folder" || command.starts_with("plugin:");
}

const std::vector<std::string>& fuzzable_commands() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (auto& name : command_table().names()) {
      if (!is_left_out(name)) out.push_back(std::move(name));
    }
    return out;
  }();
  return names;
}

void keep_artifacts_here(int* argc, char*** argv) {
  // Starts at 1 to skip the program name. A second call also returns here, since it finds the flag
  // the first one added.
  for (int i = 1; i < *argc; ++i) {
    if (std::string_view((*argv)[i]).starts_with("-artifact_prefix=")) return;
  }
  static std::string flag = "-artifact_prefix=" + std::filesystem::current_path().string() + "/";
  static std::vector<char*> args;
  // The pointers go into static storage because the caller keeps using them after the return. The
  // closing null is not counted: with argc 3 the vector holds 5 entries and argc becomes 4.
  args.assign(*argv, *argv + *argc);
  args.push_back(flag.data());
  args.push_back(nullptr);
  *argc += 1;
  *argv = args.data();
}

Sandbox& Sandbox::get() {
  static Sandbox* sandbox = new Sandbox();  // lives as long as the process
  return *sandbox;
}

Sandbox::Sandbox() {
  // Only the presence of the variable counts; an empty value turns the trace on too.
  verbose_ = std::getenv("FW_FUZZ_VERBOSE") != nullptr;
  std::string pattern = (std::filesystem::temp_directory_path() / "fenwara-fuzz-XXXXXX").string();
  // mkdtemp creates the folder and writes the chosen name over the X characters, so it needs a
  // writable buffer and root_ can be set only afterwards.
  if (!::mkdtemp(pattern.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  root_ = pattern;
  work_ = root_ / "work";
  documents_ = work_ / "Documents" / "Fenwara";
  std::filesystem::create_directories(documents_);
  std::filesystem::create_directories(root_ / "data");
  // Nothing a command writes may land outside the sandbox: the desktop folders
  // point into it, and calls run with the work folder as current folder.
  ::setenv("HOME", work_.c_str(), 1);
  ::setenv("XDG_DATA_HOME", (root_ / "xdg-data").c_str(), 1);
  ::setenv("XDG_CONFIG_HOME", (root_ / "xdg-config").c_str(), 1);
  // An atexit handler is a plain function and cannot capture, hence the static copy. It is built
  // before the handler is registered, so it is still alive when the handler runs.
  static const std::filesystem::path removed_at_exit = root_;
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(removed_at_exit, ec);
  });

  auto db = db::open_database(root_ / "data" / "fenwara.db");
  if (!db) {
    std::fprintf(stderr, "cannot open the fuzz database: %s\n", db.error().c_str());
    std::abort();
  }
  // Durability is not under test here; every reset would otherwise wait for the disk.
  (void)db->exec("PRAGMA synchronous = OFF");
  // The connection moves into the state; from here on it is reached through state_->connection.
  state_ = std::make_unique<AppState>(documents_, root_ / "data", std::move(*db));
  seed();
  snapshot_pristine();
}

void Sandbox::seed() {
  // Order matters: later calls refer to ids that earlier ones create. The lots name immeuble_id 1
  // and 2, the lease locataire_id 1, and the last call deletes locataire 3. A failed call is
  // reported but does not stop the process, so the snapshot then holds less data.
  for (const auto& [command, args] : kSeedCalls) {
    auto answer = invoke_command(state_.get(), command, args);
    if (!answer) std::fprintf(stderr, "fuzz sandbox: seeding %s failed: %s\n", command, answer.error().c_str());
  }
  // Files left by the seed calls are dropped, so the first input finds the same empty folders as
  // later ones.
  clean_files();
}

void Sandbox::snapshot_pristine() {
  if (sqlite3_open(":memory:", &pristine_) != SQLITE_OK) std::abort();
  sqlite3_backup* copy = sqlite3_backup_init(pristine_, "main", state_->connection.handle(), "main");
  // A page count of -1 copies the whole database in one step; anything but SQLITE_DONE means the
  // copy is incomplete.
  if (!copy || sqlite3_backup_step(copy, -1) != SQLITE_DONE) std::abort();
  sqlite3_backup_finish(copy);
  pristine_hashes_ = table_hashes();
  pristine_marks_ = marks();
}

// Copies the in-memory database over the live one. No transaction may be open on the live
// connection, which run() checks beforehand. The hashes stay valid because the content is the
// seeded one again.
void Sandbox::restore_pristine() {
  sqlite3* live = state_->connection.handle();
  sqlite3_backup* copy = sqlite3_backup_init(live, "main", pristine_, "main");
  const int rc = copy ? sqlite3_backup_step(copy, -1) : sqlite3_errcode(live);
  sqlite3_backup_finish(copy);
  if (rc != SQLITE_DONE) {
    std::fprintf(stderr, "fuzz sandbox: cannot restore the database: %s\n", sqlite3_errmsg(live));
    std::abort();
  }
  // The copy itself can move the counters, so they are read again; with the old values the next
  // call would look as if it had touched the file.
  pristine_marks_ = marks();
}

Sandbox::Marks Sandbox::marks() {
  auto& db = state_->connection;
  return {sqlite3_total_changes64(db.handle()), db.query_one<std::int64_t>("PRAGMA data_version").value_or(-1),
          db.query_one<std::int64_t>("PRAGMA schema_version").value_or(-1)};
}

// Empties the work folder but keeps the path down to documents_, one level at a time. The database
// lies beside the work folder, not in it, and is left alone. The last step recreates documents_ in
// case a command removed it.
void Sandbox::clean_files() {
  remove_children(work_, "Documents");
  remove_children(work_ / "Documents", "Fenwara");
  remove_children(documents_, {});
  std::error_code ec;
  std::filesystem::create_directories(documents_, ec);
}

std::vector<std::pair<std::string, std::uint64_t>> Sandbox::table_hashes() {
  sqlite3* db = state_->connection.handle();
  std::vector<std::pair<std::string, std::uint64_t>> out;
  // Sorting by name gives each table a stable position, which the comparison in run() relies on.
  // Statistics tables are skipped, but sqlite_sequence is kept, so a moved AUTOINCREMENT counter
  // counts as a change.
  auto tables = state_->connection.query_all<std::string>(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_stat%' ORDER BY name");
  if (!tables) {
    std::fprintf(stderr, "fuzz sandbox: cannot list tables: %s\n", tables.error().c_str());
    std::abort();
  }
  for (const auto& table : *tables) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    sqlite3_stmt* stmt = nullptr;
    const std::string quoted = "\"" + table + "\"";
    // The hash depends on row order, so the order is fixed by rowid. A table without one fails to
    // prepare and is read by the plain query instead.
    if (sqlite3_prepare_v2(db, ("SELECT * FROM " + quoted + " ORDER BY rowid").c_str(), -1, &stmt, nullptr) !=
        SQLITE_OK) {
      sqlite3_prepare_v2(db, ("SELECT * FROM " + quoted).c_str(), -1, &stmt, nullptr);  // WITHOUT ROWID
    }
    const int columns = sqlite3_column_count(stmt);
    while (sqlite3_step(stmt) == SQLITE_ROW) {
      for (int c = 0; c < columns; ++c) {
        const int type = sqlite3_column_type(stmt, c);
        // The type goes in before the value: integer 1 and float 1.0 hash differently, and a NULL
        // leaves a trace although it has no bytes.
        hash = fnv1a(hash, &type, sizeof type);
        if (type == SQLITE_INTEGER) {
          const auto v = sqlite3_column_int64(stmt, c);
          hash = fnv1a(hash, &v, sizeof v);
        } else if (type == SQLITE_FLOAT) {
          const double v = sqlite3_column_double(stmt, c);
          hash = fnv1a(hash, &v, sizeof v);
        } else if (type != SQLITE_NULL) {
          const void* bytes = sqlite3_column_blob(stmt, c);
          hash = fnv1a(hash, bytes, static_cast<std::size_t>(sqlite3_column_bytes(stmt, c)));
        }
      }
    }
    sqlite3_finalize(stmt);
    out.emplace_back(table, hash);
  }
  return out;
}

bool Sandbox::confine_paths(Json& value) const {
  bool changed = false;
  if (value.is_string()) {
    std::string& text = value.get_ref<std::string&>();
    if (text.find("..") != std::string::npos &&
        (text.find('/') != std::string::npos || text.find('\\') != std::string::npos)) {
      // Two dots alone, as in "a..b", stay; with a separator in the string they are replaced, so
      // "../x" becomes "__/x". This comes before the prefix test below, otherwise a path starting
      // in the work folder could still climb out.
      for (std::size_t at = text.find(".."); at != std::string::npos; at = text.find("..", at))
        text.replace(at, 2, "__");
      changed = true;
    }
    // Handlers trim paths, so leading blanks do not hide an absolute one.
    const std::string_view bare = trim(text);
    // "/etc/hosts" becomes the work folder followed by "/etc/hosts", and surrounding blanks are
    // dropped. `bare` points into `text`, so the new string is built in full before it is
    // assigned.
    if (bare.starts_with('/') && !bare.starts_with(work_.string() + "/")) {
      text = work_.string() + std::string(bare);
      changed = true;
    }
  } else if (value.is_structured()) {
    // The recursive call stands first: with `changed` on the left, || would skip the remaining
    // items after the first change.
    for (auto& item : value) changed = confine_paths(item) || changed;
  }
  return changed;
}

void Sandbox::run(std::string_view command, std::string_view args_text, bool confine) {
  // Relative paths resolve in the work folder; the fuzzer's own files (crash
  // inputs, the corpus) stay relative to the folder it was started in.
  const int caller_folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (caller_folder < 0 || ::chdir(work_.c_str()) != 0) {
    std::perror("fuzz sandbox: entering the work folder");
    std::abort();
  }
  // Returns to the starting folder on each way out of run(), including an exception. Failing to
  // return aborts, since later relative paths would resolve in the wrong place.
  struct Back {
    int fd;
    ~Back() {
      if (::fchdir(fd) != 0) std::abort();
      ::close(fd);
    }
  } back{caller_folder};

  CommandResult answer;
  Result<Json> parsed = fail("not read");
  if (confine) parsed = parse_json_arguments(args_text);
  // Only rewritten arguments are passed on as a parsed value. Text that is empty, malformed or
  // needs no rewriting reaches invoke_command unchanged, as does everything when `confine` is
  // false.
  if (!args_text.empty() && parsed && confine_paths(*parsed)) {
    auto dispatched = dispatch_command(state_.get(), command, *parsed);
    if (!dispatched) violation(command, args_text, "a command of the table was not found");
    answer = std::move(*dispatched);
  } else {
    answer = invoke_command(state_.get(), command, args_text);
  }
  if (verbose_) {
    std::fprintf(stderr, "%.*s -> %s %.300s\n", static_cast<int>(command.size()), command.data(),
                 answer ? "ok" : "error", answer ? answer->c_str() : answer.error().c_str());
  }

  if (answer) {
    if (!is_valid_utf8(*answer)) violation(command, args_text, "the JSON answer is not UTF-8: " + *answer);
    if (!Json::accept(*answer)) violation(command, args_text, "the answer is not JSON: " + *answer);
  } else {
    if (answer.error().empty()) violation(command, args_text, "the error text is empty");
    if (!is_valid_utf8(answer.error())) violation(command, args_text, "the error text is not UTF-8: " + answer.error());
  }
  if (state_->poisoned) violation(command, args_text, "the connection lock was poisoned by an exception");
  sqlite3* live = state_->connection.handle();
  // Autocommit is off while a transaction is open. Checked before the restore, which would
  // otherwise fail with a less telling message.
  if (!sqlite3_get_autocommit(live)) violation(command, args_text, "a transaction was left open");

  // Hashing every table is the slow part of a refusal: done only when the
  // file may have changed.
  const bool touched = marks() != pristine_marks_;
  // A refusal may have written rows and rolled them back, which moves the counters but not the
  // content; only the hashes tell the two apart.
  if (!answer && touched) {
    const auto now = table_hashes();
    if (now != pristine_hashes_) {
      std::string changed;
      // Tables are compared by position up to the longer list, so an added or dropped table shifts
      // those after it and they are listed as well.
      for (std::size_t i = 0; i < now.size() || i < pristine_hashes_.size(); ++i) {
        if (i >= now.size() || i >= pristine_hashes_.size() || now[i] != pristine_hashes_[i]) {
          changed += " " + (i < now.size() ? now[i].first : pristine_hashes_[i].first);
        }
      }
      violation(command, args_text, "a refused call changed the database (" + answer.error() + "); tables:" + changed);
    }
    // Content is unchanged, so the moved counters become the new baseline and the next refusal is
    // not hashed without cause.
    pristine_marks_ = marks();
  } else if (touched) {
    restore_pristine();
  }
  clean_files();
  // The state object is shared by all calls, so the flag is cleared to keep one input from
  // influencing the next.
  state_->unlocked = false;
}

}  // namespace fw::fuzz
