// Opening a large database against a bare open, and one dispatch against a
// direct handler call.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "commands/locataire.hpp"
#include "commands/owners.hpp"
#include "db/database.hpp"
#include "lib/dispatcher.hpp"
#include "util/dates.hpp"

namespace {

namespace fs = std::filesystem;

// 500 tenants with 120 months of rent rows and receipts each.
const fs::path& large_database() {
  // The file is filled once, on first use. Only its path outlives the lambda; the connection that
  // wrote it is local to it.
  static const fs::path path = [] {
    const fs::path file = fw::bench::fresh_folder("fenwara-bench-core") / "fenwara.db";
    auto db = fw::bench::open_bench_database(file);
    // Covers about 121,000 inserts, which would take far too long with a commit after each.
    auto tx = db.begin_immediate();
    (void)db.exec("INSERT INTO immeuble (id, nom, owner_id) VALUES (1, 'Bench', 1)");
    // Ids are given explicitly from 1, so lot t and tenant t share a number; the tenant insert
    // uses ?1 both for its own id and for its lot.
    for (int t = 1; t <= 500; ++t) {
      (void)db.exec("INSERT INTO lot (id, immeuble_id, reference_code, owner_id) VALUES (?1, 1, ?2, 1)", t,
                    "L" + std::to_string(t));
      (void)db.exec("INSERT INTO locataire (id, nom, lot_id, loyer, charges, owner_id) VALUES (?1, ?2, ?1, 500, 50, 1)",
                    t, "Locataire " + std::to_string(t));
      for (int m = 0; m < 120; ++m) {
        // One key for the rent row and its receipt, so that the two belong to the same month.
        const std::string mois = fw::month_key(2015, m);
        (void)db.exec(
            "INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, total_du, total_percu, owner_id) "
            "VALUES (?1, ?2, 550, 550, 550, 1)",
            t, mois);
        (void)db.exec("INSERT INTO quittance (locataire_id, mois, etat_id, owner_id) VALUES (?1, ?2, 3, 1)", t, mois);
      }
    }
    (void)tx->commit();
    return file;
  }();
  return path;
}

void BM_OpenDatabase(benchmark::State& state) {
  const auto& file = large_database();
  for (auto _ : state) {
    // The result goes out of scope at the end of each iteration, so its cleanup is measured too,
    // as the baseline measures its close.
    auto db = fw::db::open_database(file);
    benchmark::DoNotOptimize(db);
  }
}

void BM_BareOpen(benchmark::State& state) {
  const auto& file = large_database();
  for (auto _ : state) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
}

fw::AppState& app_state() {
  // Works because the large file is named fenwara.db, the name open_bench_state looks for in the
  // folder it gets. With another name it would open a new, empty database and the tenant lists
  // would be empty.
  static const auto state = fw::bench::open_bench_state(large_database().parent_path(), large_database().parent_path());
  return *state;
}

void BM_DispatchListOwners(benchmark::State& state) {
  auto& app = app_state();
  for (auto _ : state) {
    // Takes the route by command name and JSON text; the direct call below runs the handler on the
    // same state, so the difference is what dispatching adds.
    auto result = fw::invoke_command(&app, "list_owners", "{}");
    benchmark::DoNotOptimize(result);
  }
}

void BM_DirectListOwners(benchmark::State& state) {
  auto& app = app_state();
  for (auto _ : state) {
    auto result = fw::list_owners(app);
    benchmark::DoNotOptimize(result);
  }
}

// Repeats the comparison with a long list, where the cost of passing on the result weighs more
// than finding the command.
void BM_DispatchListLocataires(benchmark::State& state) {
  auto& app = app_state();
  for (auto _ : state) {
    auto result = fw::invoke_command(&app, "list_locataires", "{}");
    benchmark::DoNotOptimize(result);
  }
}

void BM_DirectListLocataires(benchmark::State& state) {
  auto& app = app_state();
  for (auto _ : state) {
    auto result = fw::list_locataires(app);
    benchmark::DoNotOptimize(result);
  }
}

BENCHMARK(BM_OpenDatabase)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareOpen)->Unit(benchmark::kMillisecond);
// Microseconds here, as these calls are much shorter than opening a file; the ratios do not depend
// on the display unit.
BENCHMARK(BM_DispatchListOwners)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectListOwners)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DispatchListLocataires)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DirectListLocataires)->Unit(benchmark::kMicrosecond);

// Both sides run on the same large file, so the ratio shows what the program's own opening steps
// add.
FW_BENCH_RATIO(open, "open_database / bare open + WAL", "BM_OpenDatabase", "BM_BareOpen");
FW_BENCH_RATIO(dispatch, "dispatch list_owners / direct call", "BM_DispatchListOwners", "BM_DirectListOwners");
FW_BENCH_RATIO(dispatch_locataires, "dispatch list_locataires of 500 tenants / direct call",
               "BM_DispatchListLocataires", "BM_DirectListLocataires");

}  // namespace
