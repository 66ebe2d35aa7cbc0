// Importing and matching a statement of 10,000 lines (the rents of 300 tenants
// over 24 months, charge debits, unknown lines) against plain inserts of the
// same rows in one transaction; and the same ten times over (3,000 tenants,
// 100,000 lines), whose time per line should stay that of 10,000; and the
// import followed by only the writes matching makes, its lower bound. No
// landlord is set: no receipt is rendered.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench_support.hpp"
#include "commands/bank.hpp"
#include "commands/bank_matching.hpp"
#include "services/bank_statement.hpp"
#include "services/owner_scope_service.hpp"
#include "services/rent_ledger.hpp"

namespace {

// The statement of scale 1 (10,000 lines) and of scale 10 (100,000 lines).
constexpr int kMatchingMonths = 24;
// Each scale step adds this many lines; the benchmark argument divided by it gives the scale back.
constexpr int kLinesPerScale = 10'000;
// At scale 1, 300 tenants over 24 months make 7,200 rent lines; at scale 10 they make 72,000.
int tenants_of(int scale) { return 300 * scale; }
int charges_of(int scale) { return 1'800 * scale; }
// The remainder that brings the total to a round number: 10,000 - 7,200 - 1,800 = 1,000 at scale 1
// and 10,000 at scale 10. Raising the tenants or charges too far would make it negative, and the
// statement would then exceed its announced size.
int unknown_of(int scale) { return kLinesPerScale * scale - tenants_of(scale) * kMatchingMonths - charges_of(scale); }

// Indexed by month - 1, in capitals and without accents, as the generated labels write them.
constexpr std::array<std::string_view, 12> kMonthNames = {"JANVIER",   "FEVRIER", "MARS",     "AVRIL",
                                                          "MAI",       "JUIN",    "JUILLET",  "AOUT",
                                                          "SEPTEMBRE", "OCTOBRE", "NOVEMBRE", "DECEMBRE"};

// A first name no other tenant's label holds: "Xaab", "Xaac"...
std::string tenant_word(int i) {
  // Writes the index as three base-26 letters: 0 gives "Xaaa", 27 gives "Xabb" and 2999, the last
  // one at scale 10, gives "Xelj". The words stay distinct letters up to 17,575; beyond that the
  // first character would run past 'z'.
  return fmt::format("X{}{}{}", static_cast<char>('a' + i / 676), static_cast<char>('a' + i / 26 % 26),
                     static_cast<char>('a' + i % 26));
}

// Every tenant has a different rent, so an amount also points to one tenant: 450.00 for tenant 0,
// 451.37 for tenant 1. The amounts stay whole cents to avoid rounding when they are printed.
int rent_cents(int i) { return 45'000 + i * 137; }

// Writes the rents month by month, then the charges, then the unknown lines. The order of lines
// matters to the writes-only benchmark, which replays results by their position.
std::string statement(int scale) {
  std::string text = "date;libellé;référence;montant\n";
  for (int m = 0; m < kMatchingMonths; ++m) {
    // Month 0 is 2023-01 and month 23 is 2024-12. The database is filled by the same formula, so
    // each rent line has its unpaid month.
    const int year = 2023 + m / 12;
    const int month = m % 12 + 1;
    for (int i = 0; i < tenants_of(scale); ++i) {
      const int cents = rent_cents(i);
      // Integer division and remainder print the cents exactly: 45,137 becomes "451,37". The
      // reference holds month and tenant, so no two rent lines are equal.
      text +=
          fmt::format("{:04}-{:02}-05;VIR RECU LOYER {} {} DURAND;R{}-{};{},{:02}\n", year, month,
                      kMonthNames[static_cast<std::size_t>(month - 1)], tenant_word(i), m, i, cents / 100, cents % 100);
    }
  }
  for (int i = 0; i < charges_of(scale); ++i) {
    // Three kinds of debit in turn, 600 of each at scale 1. The expected match count relies on all
    // of them being recognised.
    static constexpr std::array<std::string_view, 3> kWords = {"PRLV ASSURANCE PNO", "ECHEANCE PRET", "PRLV EDF"};
    text += fmt::format("{:02}/{:02}/2024;{} {};C{};-{},{:02}\n", 1 + i % 28, 1 + i % 12, kWords[i % 3], i, i,
                        20 + i % 300, i % 100);
  }
  for (int i = 0; i < unknown_of(scale); ++i)
    text += fmt::format("2024-06-{:02};CB MAGASIN {};U{};-{},50\n", 1 + i % 28, i, i, 5 + i % 90);
  return text;
}

// The tenants and their unpaid months of one scale, in a database of its own
// (fenwara-bench-bank-matching-<lines> under the temporary folder).
fw::AppState& matching_state(int scale) {
  // One database per scale, kept until the program ends. References into a std::map survive later
  // insertions, so a slot stays valid when the other scale is added.
  static std::map<int, std::unique_ptr<fw::AppState>> states;
  auto& slot = states[scale];
  if (slot) return *slot;
  slot = [scale] {
    // The line count in the name keeps the scales apart; with one common name, preparing the
    // second would delete the folder of the first.
    const auto folder =
        fw::bench::fresh_folder("fenwara-bench-bank-matching-" + std::to_string(kLinesPerScale * scale));
    auto opened = fw::bench::open_bench_state(folder, folder);
    auto& db = opened->connection;
    // The rows are filed under the owner that this call returns, not under a fixed id.
    auto owner = fw::resolve_active_owner(db);
    // Holds 7,500 inserts at scale 1 and 75,000 at scale 10, which would be very slow with one
    // commit each.
    auto tx = db.begin_immediate();
    if (!owner || !tx) std::abort();
    for (int i = 0; i < tenants_of(scale); ++i) {
      // The rent without the 50 of charges inserted beside it, so that both together equal the
      // amount on the statement: for tenant 1, 401.37 + 50 = 451.37.
      const double loyer = (rent_cents(i) - 5'000) / 100.0;
      if (!db.exec("INSERT INTO locataire (nom, loyer, charges, owner_id) VALUES (?1, ?2, 50, ?3)",
                   tenant_word(i) + " Durand", loyer, *owner))
        std::abort();
      const auto tenant = db.last_insert_rowid();
      for (int m = 0; m < kMatchingMonths; ++m) {
        const std::string mois = fmt::format("{:04}-{:02}", 2023 + m / 12, m % 12 + 1);
        // The same parameter fills the amount due and the amount left to pay: each month starts
        // wholly unpaid.
        if (!db.exec("INSERT INTO loyer_mensuel (locataire_id, mois, total_du, reste_a_charge, owner_id) "
                     "VALUES (?1, ?2, ?3, ?3, ?4)",
                     tenant, mois, rent_cents(i) / 100.0, *owner))
          std::abort();
      }
    }
    if (!tx->commit()) std::abort();
    return opened;
  }();
  return *slot;
}

// Undoes what an import and a matching run store. Rows that point to transactions go before the
// transactions, and these before their import. The rent months are reset instead of deleted, so
// their ids stay the same from one iteration to the next; the replayed writes depend on that.
void clear_matching(fw::AppState& state) {
  if (!state.connection.exec_script(R"sql(
        DELETE FROM payment_match; DELETE FROM bank_txn_assignment; DELETE FROM bank_txn;
        DELETE FROM bank_statement_import; DELETE FROM charge_expense;
        UPDATE loyer_mensuel SET montant_locataire = 0, paiement_date = NULL, paiement_moyen = NULL,
               total_percu = 0, reste_a_charge = total_du, encours_cumule = 0;)sql"))
    std::abort();
}

void BM_ImportAndMatchBank(benchmark::State& state) {
  // An argument of 100,000 gives scale 10. An argument that is not a multiple of 10,000 would be
  // rounded down here.
  const int scale = static_cast<int>(state.range(0)) / kLinesPerScale;
  auto& app = matching_state(scale);
  const std::string content = statement(scale);
  for (auto _ : state) {
    // Matching marks months as paid, so without this reset the next iteration would find no rent
    // left to settle.
    state.PauseTiming();
    clear_matching(app);
    state.ResumeTiming();
    auto imported = fw::import_bank_csv(app, "Compte principal", content);
    if (!imported || imported->imported_count != kLinesPerScale * scale) {
      state.SkipWithError("import failed");
      break;
    }
    // Takes the id of the import just made, so both steps belong to the same statement.
    auto matched = fw::auto_match_bank_transactions(app, imported->import_id);
    // All rents and charges must match and no unknown line may: 7,200 + 1,800 = 9,000 at scale 1,
    // 90,000 at scale 10. A change in the matching rules that moves this count stops the
    // benchmark, since its time would no longer be comparable.
    if (!matched || matched->matched_count != tenants_of(scale) * kMatchingMonths + charges_of(scale)) {
      // The error text exists only when the call failed; a wrong count needs a message of its own.
      state.SkipWithError(matched ? "unexpected matched count" : matched.error().c_str());
      break;
    }
  }
}

// The same rows, already parsed, written with one prepared insert.
void BM_PlainMatchingInserts(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0)) / kLinesPerScale;
  auto& app = matching_state(scale);
  // Generating and parsing happen before the loop and stay out of the measured time.
  const auto parsed = fw::parse_statement(statement(scale));
  auto& db = app.connection;
  // The plain insert takes the lowest account id, which would be NULL in an empty table. The
  // condition keeps repeated calls from adding more accounts.
  if (!db.exec("INSERT INTO bank_account (label) SELECT 'Compte principal' WHERE NOT EXISTS "
               "(SELECT 1 FROM bank_account)"))
    std::abort();
  for (auto _ : state) {
    state.PauseTiming();
    clear_matching(app);
    state.ResumeTiming();
    if (auto done = fw::bench::insert_raw_statement(db, parsed); !done) {
      state.SkipWithError(done.error().c_str());
      break;
    }
  }
}

// What a matching run of a statement stores, read back after a real run: the
// lower bound of any matching that stores the same, without its reads and choices.
struct MatchingWrites {
  // Position i belongs to the i-th transaction by id, which is how it finds its row after a new
  // import.
  std::vector<std::string> statuses;                                          // per transaction, in import order
  // The line is a zero-based position, not an id, because each import creates new transactions.
  std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> matches;  // (line, month, score)
  // In the column order of the insert that replays them; building and category may be NULL.
  std::vector<std::tuple<std::optional<std::int64_t>, std::optional<std::int64_t>, std::string, std::string, double,
                         double, std::string>>
      expenses;
  // The month's id comes first, then its amounts, payment date and payment method. The id can be
  // stored as it is because months are never deleted between runs.
  std::vector<std::tuple<std::int64_t, double, double, double, double, double, double, std::optional<std::string>,
                         std::optional<std::string>>>
      months;
};

// Runs the real import and matching once and reads the outcome back. It leaves the tables filled,
// so the caller has to clear them before replaying anything.
MatchingWrites matching_writes(fw::AppState& app, const std::string& content) {
  clear_matching(app);
  auto imported = fw::import_bank_csv(app, "Compte principal", content);
  if (!imported || !fw::auto_match_bank_transactions(app, imported->import_id)) std::abort();
  auto& db = app.connection;
  MatchingWrites writes;
  auto statuses = db.query_all<std::string>("SELECT matched_status FROM bank_txn ORDER BY id");
  // The base from which transaction ids become positions below.
  auto first_id = db.query_one<std::int64_t>("SELECT MIN(id) FROM bank_txn");
  auto matches = db.query_all<std::tuple<std::int64_t, std::int64_t, std::int64_t>>(
      "SELECT bank_txn_id, loyer_id, score FROM payment_match ORDER BY id");
  auto expenses = db.query_all<std::tuple<std::optional<std::int64_t>, std::optional<std::int64_t>, std::string,
                                          std::string, double, double, std::string>>(
      "SELECT building_id, category_id, supplier_name, invoice_date, amount, recoverable_ratio, bank_txn_hash "
      "FROM charge_expense ORDER BY id");
  // Reads every month of the database, not just those a payment touched.
  auto months = db.query_all<std::tuple<std::int64_t, double, double, double, double, double, double,
                                        std::optional<std::string>, std::optional<std::string>>>(
      "SELECT id, total_depenses, total_du, total_percu, reste_a_charge, encours_cumule, montant_locataire, "
      "paiement_date, paiement_moyen FROM loyer_mensuel ORDER BY id");
  if (!statuses || !first_id || !matches || !expenses || !months) std::abort();
  writes.statuses = std::move(*statuses);
  writes.matches = std::move(*matches);
  // With a first id of 10,001, a match on transaction 10,004 becomes position 3. This holds as
  // long as the ids of one import follow each other without gaps.
  for (auto& match : writes.matches) std::get<0>(match) -= *first_id;
  writes.expenses = std::move(*expenses);
  writes.months = std::move(*months);
  return writes;
}

// The import, then what matching stores written with one prepared statement
// per kind, in one transaction.
void BM_ImportAndMatchingWritesOnly(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0)) / kLinesPerScale;
  auto& app = matching_state(scale);
  const std::string content = statement(scale);
  // Computed before the loop, so the real matching is not part of the measured time.
  const MatchingWrites writes = matching_writes(app, content);
  auto& db = app.connection;
  for (auto _ : state) {
    state.PauseTiming();
    clear_matching(app);
    state.ResumeTiming();
    auto imported = fw::import_bank_csv(app, "Compte principal", content);
    if (!imported) std::abort();
    // The lambda gives the FW_TRY macros a function that returns a Status; the benchmark itself
    // returns nothing and could not pass an error on.
    auto done = [&]() -> fw::Status {
      // The new ids in import order, so that ids[i] is the line whose result was saved at position
      // i.
      FW_TRY_ASSIGN(ids, db.query_all<std::int64_t>("SELECT id FROM bank_txn WHERE import_id = ?1 ORDER BY id",
                                                    imported->import_id));
      FW_TRY_ASSIGN(tx, db.begin_immediate());
      FW_TRY_ASSIGN(status, db.prepare("UPDATE bank_txn SET matched_status = ?1 WHERE id = ?2"));
      // The same content is imported into cleared tables, so there are as many ids as saved
      // statuses.
      for (std::size_t i = 0; i < ids.size(); ++i) FW_TRY(status.run(writes.statuses[i], ids[i]));
      FW_TRY_ASSIGN(match, db.prepare("INSERT INTO payment_match (bank_txn_id, loyer_id, score, status, validated_at) "
                                      "VALUES (?1, ?2, ?3, 'validated', CURRENT_TIMESTAMP)"));
      // The saved position selects the new transaction id; the month id is used unchanged.
      for (const auto& [line, month, score] : writes.matches)
        FW_TRY(match.run(ids[static_cast<std::size_t>(line)], month, score));
      FW_TRY_ASSIGN(expense, db.prepare(R"sql(
        INSERT INTO charge_expense (building_id, category_id, supplier_name, invoice_date, amount, recoverable_ratio,
                                    bank_txn_hash)
        VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)
        ON CONFLICT (bank_txn_hash) DO UPDATE SET amount = excluded.amount)sql"));
      for (const auto& [building, category, supplier, day, amount, ratio, hash] : writes.expenses)
        FW_TRY(expense.run(building, category, supplier, day, amount, ratio, hash));
      // Uses the ledger's own update statement, so the replay pays for the same SQL. Its
      // parameters take the id in sixth place, after the five amounts, while the saved tuple has
      // it first.
      FW_TRY_ASSIGN(month, db.prepare(fw::kBookedMonthUpdateSql));
      for (const auto& [id, depenses, du, percu, reste, encours, locataire, day, moyen] : writes.months)
        FW_TRY(month.run(depenses, du, percu, reste, encours, id, locataire, day, moyen));
      return tx.commit();
    }();
    if (!done) {
      state.SkipWithError(done.error().c_str());
      break;
    }
  }
}

}  // namespace

// The argument is the number of lines.
BENCHMARK(BM_PlainMatchingInserts)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
// The argument becomes part of the benchmark's name, as in "BM_ImportAndMatchBank/10000", which
// the ratios below rely on.
BENCHMARK(BM_ImportAndMatchBank)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAndMatchingWritesOnly)->Arg(10'000)->Unit(benchmark::kMillisecond);

FW_BENCH_RATIO(bank_matching,
               "import_bank_csv + auto_match_bank_transactions of 10,000 lines / plain inserts of the same rows",
               "BM_ImportAndMatchBank/10000", "BM_PlainMatchingInserts/10000");
// Ten times the lines may take ten times as long, and the factor 0.1 turns that into 1. With 500
// ms for 10,000 lines and 6,000 ms for 100,000, the ratio is 12 x 0.1 = 1.2, or 20% more per line.
FW_BENCH_SCALED_RATIO(bank_matching_scale, "import and matching, time per line at 100,000 lines / at 10,000 lines",
                      "BM_ImportAndMatchBank/100000", "BM_ImportAndMatchBank/10000", 0.1);
FW_BENCH_RATIO(bank_matching_writes,
               "import of 10,000 lines and the rows matching stores, written without matching / plain inserts",
               "BM_ImportAndMatchingWritesOnly/10000", "BM_PlainMatchingInserts/10000");
