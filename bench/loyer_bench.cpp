// Saving a tenant's first month, which recomputes every later month, against
// one plain row update; and how that cost grows with the number of months.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "commands/loyer.hpp"
#include "services/rent_ledger.hpp"
#include "util/dates.hpp"

namespace {

namespace fs = std::filesystem;

// One database per month count, each with one tenant whose months are all
// stored, with an expense line every third month.
struct RentDatabase {
  std::unique_ptr<fw::AppState> state;
  std::int64_t locataire_id = 0;
  std::int64_t first_row_id = 0;

  explicit RentDatabase(int months, const std::string& name = "loyer") {
    const fs::path folder = fw::bench::fresh_folder("fenwara-bench-" + name + "-" + std::to_string(months));
    state = fw::bench::open_bench_state(folder, folder);
    auto& conn = state->connection;
    auto tx = conn.begin_immediate();
    (void)conn.exec(
        "INSERT INTO locataire (nom, loyer, charges, encours_initial, owner_id) VALUES ('Bench', 612.37, 45.9, 100, "
        "1)");
    locataire_id = conn.last_insert_rowid();
    for (int m = 0; m < months; ++m) {
      (void)conn.exec(
          "INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, owner_id) "
          "VALUES (?1, ?2, 458.27, 200, 1)",
          locataire_id, fw::month_key(2000, m));
      if (m % 3 == 0) {
        (void)conn.exec("INSERT INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, 'Eau', 12.4)",
                        locataire_id, fw::month_key(2000, m));
      }
    }
    (void)fw::recompute_month_totals(conn, locataire_id, fw::month_key(2000, 0));
    if (!tx || !tx->commit()) std::abort();
    first_row_id = *conn.query_one<std::int64_t>("SELECT MIN(id) FROM loyer_mensuel");
  }
};

RentDatabase& rent_database(int months) {
  static std::map<int, std::unique_ptr<RentDatabase>> databases;
  auto& slot = databases[months];
  if (!slot) slot = std::make_unique<RentDatabase>(months);
  return *slot;
}

void BM_UpsertLoyerFirstMonth(benchmark::State& state) {
  auto& rent = rent_database(static_cast<int>(state.range(0)));
  fw::LoyerForm form{rent.locataire_id, fw::month_key(2000, 0), 0, 200, "2000-01-05", "virement", std::nullopt};
  int i = 0;
  for (auto _ : state) {
    form.montant_locataire = 400 + (i++ % 100) / 100.0;
    auto done = fw::upsert_loyer(*rent.state, form);
    if (!done) state.SkipWithError(done.error().c_str());
  }
}

void BM_UpsertLoyerLastMonth(benchmark::State& state) {
  auto& rent = rent_database(120);
  fw::LoyerForm form{rent.locataire_id, fw::month_key(2000, 119), 0, 200, "2009-12-05", "virement", std::nullopt};
  int i = 0;
  for (auto _ : state) {
    form.montant_locataire = 400 + (i++ % 100) / 100.0;
    auto done = fw::upsert_loyer(*rent.state, form);
    if (!done) state.SkipWithError(done.error().c_str());
  }
}

// A month saved for the first time after the tenant's 120, as a month entered
// late or early is: its row records the rent and charges of its period. The
// row goes again between runs, outside the timing, in a database of its own.
void BM_UpsertLoyerNewMonth(benchmark::State& state) {
  static RentDatabase rent(120, "loyer-new");
  auto& conn = rent.state->connection;
  fw::LoyerForm form{rent.locataire_id, fw::month_key(2000, 120), 650, 0, std::nullopt, std::nullopt, std::nullopt};
  for (auto _ : state) {
    state.PauseTiming();
    if (!conn.exec("DELETE FROM loyer_mensuel WHERE locataire_id = ?1 AND mois = ?2", rent.locataire_id, form.mois))
      state.SkipWithError("delete");
    state.ResumeTiming();
    auto done = fw::upsert_loyer(*rent.state, form);
    if (!done) state.SkipWithError(done.error().c_str());
  }
}

void BM_PlainRowUpdate(benchmark::State& state) {
  auto& rent = rent_database(120);
  auto& conn = rent.state->connection;
  int i = 0;
  for (auto _ : state) {
    auto done = conn.exec("UPDATE loyer_mensuel SET montant_locataire = ?1 WHERE id = ?2", 400 + (i++ % 100) / 100.0,
                          rent.first_row_id);
    if (!done) state.SkipWithError(done.error().c_str());
  }
}

BENCHMARK(BM_UpsertLoyerFirstMonth)->Arg(12)->Arg(120)->Arg(480)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpsertLoyerLastMonth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UpsertLoyerNewMonth)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainRowUpdate)->Unit(benchmark::kMicrosecond);

FW_BENCH_RATIO(loyer_first, "upsert_loyer on the first of 120 months / one plain row update",
               "BM_UpsertLoyerFirstMonth/120", "BM_PlainRowUpdate");
FW_BENCH_RATIO(loyer_new, "upsert_loyer of a month not yet stored, after 120 / one plain row update",
               "BM_UpsertLoyerNewMonth", "BM_PlainRowUpdate");
FW_BENCH_RATIO(loyer_last, "upsert_loyer on the last of 120 months / one plain row update", "BM_UpsertLoyerLastMonth",
               "BM_PlainRowUpdate");

}  // namespace
