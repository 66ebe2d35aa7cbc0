// The annual statement's CSV export, file included, against the bare GROUP BY
// query over the same year's rent rows: 500 tenants with 120 months each.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "commands/annual_report.hpp"
#include "util/dates.hpp"

namespace {

namespace fs = std::filesystem;

// 500 tenants times 120 months gives 60,000 rent rows, so both benchmarks work against a table far
// larger than the single year they read.
constexpr int kTenants = 500;
constexpr int kMonths = 120;
// Has to lie within the 120 months seeded from 2000 on; with a year outside them both benchmarks
// would time an empty result.
constexpr int kYear = 2005;

struct ReportDatabase {
  std::unique_ptr<fw::AppState> state;
  fs::path out;

  ReportDatabase() {
    const fs::path folder = fw::bench::fresh_folder("fenwara-bench-annual-report");
    out = folder / "reports";
    state = fw::bench::open_bench_state(folder, folder);
    auto& conn = state->connection;
    // One transaction holds the 500 tenants and 60,000 months; otherwise SQLite would commit each
    // insert by itself and the setup would take far longer.
    auto tx = conn.begin_immediate();
    for (int t = 0; t < kTenants; ++t) {
      (void)conn.exec("INSERT INTO locataire (nom, charges, owner_id) VALUES (?1, 45.9, 1)", "L" + std::to_string(t));
      // Read before the inner loop, whose own inserts change the last row id.
      const std::int64_t id = conn.last_insert_rowid();
      for (int m = 0; m < kMonths; ++m) {
        (void)conn.exec(
            "INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, total_depenses, "
            "total_percu, reste_a_charge, owner_id) VALUES (?1, ?2, 458.27, 200, 12.4, 658.27, 0.1, 1)",
            id, fw::month_key(2000, m));
      }
    }
    if (!tx || !tx->commit()) std::abort();
  }
};

// Built on the first call and then shared, since the library may call a benchmark function several
// times while it settles the iteration count.
ReportDatabase& report_database() {
  static ReportDatabase database;
  return database;
}

void BM_ExportAnnualReportCsv(benchmark::State& state) {
  auto& report = report_database();
  for (auto _ : state) {
    // On success the result holds the path of the written file, which the removal below uses.
    auto done = fw::export_annual_report_csv(*report.state, kYear, report.out.string());
    if (!done) {
      state.SkipWithError(done.error().c_str());
      break;
    }
    // Deleting the export is kept out of the measured time.
    state.PauseTiming();
    fs::remove(*done);
    state.ResumeTiming();
  }
}

void BM_BareGroupByQuery(benchmark::State& state) {
  auto& report = report_database();
  auto& conn = report.state->connection;
  for (auto _ : state) {
    auto rows = conn.query_all_with(
        R"sql(
      SELECT lm.mois, SUM(lm.montant_locataire + lm.montant_caf), SUM(l.charges), SUM(lm.total_depenses),
             SUM(lm.total_percu), SUM(lm.reste_a_charge)
        FROM loyer_mensuel lm JOIN locataire l ON l.id = lm.locataire_id
       WHERE lm.mois LIKE ?1 GROUP BY lm.mois ORDER BY lm.mois)sql",
        [](const fw::Row& row) { return row.get<std::string>(0); }, std::to_string(kYear) + "-%");
    if (!rows) state.SkipWithError(rows.error().c_str());
    benchmark::DoNotOptimize(rows);
  }
}

}  // namespace

BENCHMARK(BM_ExportAnnualReportCsv)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareGroupByQuery)->Unit(benchmark::kMillisecond);

// The last two strings have to equal the registered benchmark names, as they are what selects the
// two times.
FW_BENCH_RATIO(annual_report_csv, "export_annual_report_csv / the bare GROUP BY query", "BM_ExportAnnualReportCsv",
               "BM_BareGroupByQuery");
