// The dashboard's figures over 500 tenants and ten years of months, against one
// bare aggregate over the same rent rows.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "commands/dashboard.hpp"
#include "util/dates.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// 500 x 120 gives 60,000 rent rows, of which the current month holds 500.
constexpr int kDashboardTenants = 500;
constexpr int kDashboardMonths = 120;
// Spread evenly, each building gets 10 lots and 6 works.
constexpr int kBuildings = 50;
constexpr int kWorks = 300;

// Zero padding gives every month the same width, so the text sorts in calendar order and equals
// the stored month key.
std::string month_text(year_month month) {
  return fmt::format("{:04}-{:02}", static_cast<int>(month.year()), static_cast<unsigned>(month.month()));
}

// The 120 months up to the current one, each tenant with its rent row and
// receipt every month and an expense line every third month; buildings,
// lots, works and contractor documents beside them.
struct DashboardDatabase {
  std::unique_ptr<fw::AppState> state;
  // Kept from the setup, so the baseline query asks for a month that is sure to have rows.
  std::string current_month;

  DashboardDatabase() {
    const fs::path folder = fw::bench::fresh_folder("fenwara-bench-dashboard");
    state = fw::bench::open_bench_state(folder, folder);
    auto& conn = state->connection;
    // The data is laid out backwards from today, so that the current month is filled on whatever
    // day the benchmark runs.
    const year_month_day today = fw::local_calendar_today();
    const year_month now = today.year() / today.month();
    current_month = month_text(now);
    std::vector<std::string> months;
    // Oldest first: index 0 is 119 months ago and index 119 is the current month. In March 2024
    // the list would run from 2014-04 to 2024-03.
    for (int k = kDashboardMonths - 1; k >= 0; --k) months.push_back(month_text(now - std::chrono::months(k)));

    auto tx = conn.begin_immediate();
    if (!tx) std::abort();
    bool ok = true;
    // After the first failure the remaining statements are skipped, and the single check before
    // the commit reports it. This spares a test after each insert.
    auto run = [&](auto&&... args) { ok = ok && conn.exec(args...).has_value(); };
    for (int b = 0; b < kBuildings; ++b) {
      run("INSERT INTO immeuble (nom, owner_id, taxe_fonciere_annuelle, assurance_pno_annuelle, mensualite_emprunt) "
          "VALUES (?1, 1, 1200, 240, 450.5)",
          fmt::format("Immeuble {}", b));
    }
    for (int t = 0; t < kDashboardTenants; ++t) {
      // Counts on building ids running from 1 in the new table: tenant 123 goes to building 24.
      const int building = t % kBuildings + 1;
      // Every tenth lot is marked vacant, 50 in all, although it too gets a tenant and rent rows.
      run("INSERT INTO lot (immeuble_id, reference_code, owner_id, statut) VALUES (?1, ?2, 1, ?3)", building,
          fmt::format("L{}", t), t % 10 == 0 ? "vacant" : "loue");
      const std::int64_t lot = conn.last_insert_rowid();
      run("INSERT INTO locataire (nom, loyer, charges, owner_id, lot_id) VALUES (?1, 612.37, 45.9, 1, ?2)",
          fmt::format("Locataire {}", t), lot);
      const std::int64_t tenant = conn.last_insert_rowid();
      for (int m = 0; m < kDashboardMonths; ++m) {
        // Each month is paid in full: 458.27 + 200 = 658.27, which is also the rent of 612.37 plus
        // 45.9 of charges.
        run("INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, total_du, total_percu, "
            "owner_id) VALUES (?1, ?2, 458.27, 200, 658.27, 658.27, 1)",
            tenant, months[m]);
        // The current month's receipts are still missing for a tenth of the tenants.
        if (m < kDashboardMonths - 1 || t % 10 != 0) {
          // The state runs through 1 to 4 across tenants and months; tenant 3 in month 2 gets 1 +
          // 5 % 4 = 2.
          run("INSERT INTO quittance (locataire_id, mois, etat_id, owner_id) VALUES (?1, ?2, ?3, 1)", tenant, months[m],
              1 + (t + m) % 4);
        }
        // Months 0, 3, ... 117 give each tenant 40 expense lines, 20,000 in all; the current
        // month, index 119, has none.
        if (m % 3 == 0) {
          run("INSERT INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, 'Eau', 12.4)", tenant,
              months[m]);
        }
      }
    }
    for (int w = 0; w < kWorks; ++w) {
      static constexpr const char* kStatuses[] = {"planifie", "en_cours", "termine"};
      // The remainders keep the month index inside the list. Work 0 is planned for month 0 and
      // ends in month 7; work 115 wraps around, as 122 % 120 = 2, and ends long before its planned
      // date. Every work has an actual end date, whatever its status.
      run("INSERT INTO travaux (immeuble_id, titre, statut, date_fin_prevue, date_fin_reelle, cout_prevu, cout_reel) "
          "VALUES (?1, 'Chantier', ?2, ?3, ?4, 1000, 1100.5)",
          w % kBuildings + 1, kStatuses[w % 3], months[w % kDashboardMonths] + "-15",
          months[(w + 7) % kDashboardMonths] + "-20");
    }
    // At 40 contractors the highest index is 39 x 3 = 117, still inside the 120 months; more than
    // 40 would read past the end. The latest expiry is thus two months before the current one.
    for (int a = 0; a < 40; ++a) {
      run("INSERT INTO artisan (nom, owner_id) VALUES ('Artisan', 1)");
      const std::int64_t artisan = conn.last_insert_rowid();
      run("INSERT INTO contractor_documents (contractor_id, owner_id, file_path, expiration_date) "
          "VALUES (?1, 1, 'f.pdf', ?2)",
          artisan, months[a * 3] + "-01");
    }
    if (!ok || !tx->commit()) std::abort();
  }
};

DashboardDatabase& dashboard_database() {
  static DashboardDatabase database;
  return database;
}

void BM_GetDashboardStats(benchmark::State& state) {
  auto& data = dashboard_database();
  for (auto _ : state) {
    // All figures are computed by this one call; reading a single field afterwards is enough to
    // keep the result in use.
    auto stats = fw::get_dashboard_stats(*data.state);
    if (!stats) {
      state.SkipWithError(stats.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(stats->total_du_mois);
  }
}

void BM_BareMonthSum(benchmark::State& state) {
  auto& data = dashboard_database();
  auto& conn = data.state->connection;
  for (auto _ : state) {
    // Sums the 500 rows of one month. Without any row SUM would be NULL, which the seeded current
    // month rules out.
    auto sum = conn.query_one<double>("SELECT SUM(total_du) FROM loyer_mensuel WHERE mois = ?1", data.current_month);
    if (!sum) {
      state.SkipWithError(sum.error().c_str());
      break;
    }
    benchmark::DoNotOptimize(*sum);
  }
}

BENCHMARK(BM_GetDashboardStats)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareMonthSum)->Unit(benchmark::kMillisecond);

// The baseline computes one figure and the dashboard many, so the ratio is expected to stay above
// 1; its change over time tells more than its size.
FW_BENCH_RATIO(dashboard, "get_dashboard_stats over 500 tenants x 120 months / one SUM(total_du) of the month",
               "BM_GetDashboardStats", "BM_BareMonthSum");

}  // namespace
