// The arrears sync and the reminder preparation over 500 tenants of 120 months
// each, one month in ten unpaid, against a plain SELECT of the same unpaid rows.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <tuple>

#include "bench_support.hpp"
#include "commands/arrears.hpp"
#include "util/dates.hpp"

namespace {

namespace fs = std::filesystem;

// With one month in ten unpaid, 500 x 120 / 10 = 6,000 cases are expected, the count each
// benchmark below checks.
constexpr int kArrearsTenants = 500;
constexpr int kArrearsMonths = 120;

struct ArrearsDatabase {
  std::unique_ptr<fw::AppState> state;

  ArrearsDatabase() {
    const fs::path folder = fw::bench::fresh_folder("fenwara-bench-arrears");
    state = fw::bench::open_bench_state(folder, folder);
    auto& conn = state->connection;
    // A single transaction for the 60,500 inserts, so that SQLite does not commit them one by one.
    auto tx = conn.begin_immediate();
    for (int t = 0; t < kArrearsTenants; ++t) {
      (void)conn.exec("INSERT INTO locataire (nom, loyer, charges, owner_id) VALUES (?1, 450, 0, 1)",
                      "Locataire " + std::to_string(t));
      const auto locataire_id = conn.last_insert_rowid();
      // Restarts at zero for each tenant, because the stored running debt is the tenant's own.
      double encours = 0;
      for (int m = 0; m < kArrearsMonths; ++m) {
        // Each tenant leaves one month in ten unpaid, not all the same month.
        const double reste = (m + t) % 10 == 0 ? 450 : 0;
        // Added before the insert, so a month's running debt includes the month itself. Tenant 3
        // misses months 7, 17, 27...: month 7 stores 450, months 8 to 16 still 450, month 17
        // stores 900.
        encours += reste;
        (void)conn.exec(
            "INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, total_du, total_percu, "
            "reste_a_charge, encours_cumule, owner_id) VALUES (?1, ?2, ?3, 450, ?3, ?4, ?5, 1)",
            locataire_id, fw::month_key(2010, m), 450 - reste, reste, encours);
      }
    }
    if (!tx || !tx->commit()) std::abort();
  }
};

// The three benchmarks share this one database, so each resets the tables it depends on instead of
// assuming an order of runs.
ArrearsDatabase& arrears_database() {
  static ArrearsDatabase database;
  return database;
}

void BM_SyncArrearsFromLoyers(benchmark::State& state) {
  auto& data = arrears_database();
  for (auto _ : state) {
    // The cases of the previous iteration are deleted outside the measured time, so that each sync
    // has all 6,000 to open again.
    state.PauseTiming();
    (void)data.state->connection.exec("DELETE FROM arrears_case");
    state.ResumeTiming();
    auto opened = fw::sync_arrears_from_loyers(*data.state);
    // Any 120 consecutive months hold exactly 12 values where (m + t) % 10 is 0, whatever the
    // tenant, hence 500 x 12 = 6,000. Another count would mean that the time covers different
    // work.
    if (!opened || *opened != kArrearsTenants * kArrearsMonths / 10)
      state.SkipWithError("the sync did not open every unpaid month");
  }
}

void BM_GenerateDueReminders(benchmark::State& state) {
  auto& data = arrears_database();
  auto& conn = data.state->connection;
  (void)conn.exec("DELETE FROM arrears_case");
  // Opens its own cases, whatever the sync benchmark left behind. The update that follows dates
  // them 20 days back, as the loop expects every case to get a reminder.
  if (!fw::sync_arrears_from_loyers(*data.state)) std::abort();
  (void)conn.exec("UPDATE arrears_case SET open_date = datetime('now', '-20 days')");
  for (auto _ : state) {
    // Only the reminders are removed between iterations; the cases stay, so each pass prepares the
    // same 6,000.
    state.PauseTiming();
    (void)conn.exec("DELETE FROM reminder_event");
    state.ResumeTiming();
    auto planned = fw::generate_due_reminders(*data.state);
    if (!planned || *planned != kArrearsTenants * kArrearsMonths / 10)
      state.SkipWithError("not every case got its reminder");
  }
}

void BM_PlainSelectOfUnpaidMonths(benchmark::State& state) {
  auto& conn = arrears_database().state->connection;
  for (auto _ : state) {
    auto rows = conn.query_all<std::tuple<std::int64_t, std::string, double>>(
        "SELECT locataire_id, mois, reste_a_charge FROM loyer_mensuel WHERE reste_a_charge > 0");
    // The row count ties this baseline to the same 6,000 months that the sync and the reminders
    // handle.
    if (!rows || rows->size() != kArrearsTenants * kArrearsMonths / 10) state.SkipWithError("unexpected unpaid rows");
    benchmark::DoNotOptimize(rows);
  }
}

BENCHMARK(BM_SyncArrearsFromLoyers)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GenerateDueReminders)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainSelectOfUnpaidMonths)->Unit(benchmark::kMillisecond);

FW_BENCH_RATIO(arrears_sync, "sync_arrears_from_loyers, 500 tenants x 120 months / plain SELECT of the unpaid rows",
               "BM_SyncArrearsFromLoyers", "BM_PlainSelectOfUnpaidMonths");
FW_BENCH_RATIO(arrears_prepare, "generate_due_reminders on those cases / plain SELECT of the unpaid rows",
               "BM_GenerateDueReminders", "BM_PlainSelectOfUnpaidMonths");

}  // namespace
