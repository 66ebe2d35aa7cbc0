// The tenant import's nesting check on a megabyte: a hostile text of
// opening brackets is refused in one pass, and a flat text of the same size
// costs that same one pass. Then the import of a tenant with 120 months
// against plain inserts of the same rows.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "commands/import.hpp"
#include "util/dates.hpp"
#include "util/yaml_nesting.hpp"

namespace fw::bench {

namespace {

constexpr std::size_t kMegabyte = 1024 * 1024;

void BM_YamlNestingHostile(benchmark::State& state) {
  const std::string text(kMegabyte, '[');
  for (auto _ : state) benchmark::DoNotOptimize(check_yaml_nesting(text));
}

void BM_YamlNestingFlat(benchmark::State& state) {
  std::string text;
  while (text.size() < kMegabyte) text += "k: 'v [{' # [\n";
  for (auto _ : state) benchmark::DoNotOptimize(check_yaml_nesting(text));
}

constexpr int kImportedMonths = 120;

AppState& import_state() {
  static const std::unique_ptr<AppState> state = [] {
    const auto folder = fresh_folder("fenwara-bench-yaml-import");
    return open_bench_state(folder, folder);
  }();
  return *state;
}

// A new tenant each time, so that every month is a row made anew.
std::string tenant_file(int n) {
  std::string text = fmt::format("LOYER: 612.37\nCHARGES: 45.9\nlocataire:\n  nom: Bench {}\nloyers:\n", n);
  for (int m = 0; m < kImportedMonths; ++m) {
    text += fmt::format("  '{}':\n    locataire: 458.27\n    caf: 200\n", month_key(2000, m));
    if (m % 3 == 0) text += "    depenses:\n      Eau: 12.4\n";
  }
  return text;
}

void BM_ImportYamlMonths(benchmark::State& state) {
  int n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string text = tenant_file(n++);
    state.ResumeTiming();
    auto done = import_yaml_locataire(import_state(), std::move(text));
    if (!done) state.SkipWithError(done.error().c_str());
  }
}

// The same rows written with prepared inserts in one transaction: the tenant,
// its months with their figures, its expense lines.
void BM_PlainImportInserts(benchmark::State& state) {
  Database& db = import_state().connection;
  int n = 0;
  for (auto _ : state) {
    auto tx = db.begin_immediate();
    if (!tx) std::abort();
    (void)db.exec(
        "INSERT INTO locataire (nom, loyer, charges, encours_initial, owner_id) VALUES (?1, 612.37, 45.9, 0, 1)",
        fmt::format("Plain {}", n++));
    const auto tenant = db.last_insert_rowid();
    auto month = db.prepare(
        "INSERT INTO loyer_mensuel (locataire_id, mois, montant_locataire, montant_caf, owner_id, loyer_du, "
        "charges_du, "
        "total_depenses, total_du, total_percu, reste_a_charge, encours_cumule) "
        "VALUES (?1, ?2, 458.27, 200, 1, 612.37, 45.9, ?3, ?4, 658.27, ?5, ?6)");
    auto line = db.prepare("INSERT INTO depense (locataire_id, mois, label, montant) VALUES (?1, ?2, 'Eau', 12.4)");
    if (!month || !line) std::abort();
    for (int m = 0; m < kImportedMonths; ++m) {
      const double depenses = m % 3 == 0 ? 12.4 : 0;
      (void)month->run(tenant, month_key(2000, m), depenses, 658.27 + depenses, depenses, depenses * (m + 1));
      if (m % 3 == 0) (void)line->run(tenant, month_key(2000, m));
    }
    if (!tx->commit()) std::abort();
  }
}

}  // namespace

BENCHMARK(BM_YamlNestingHostile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YamlNestingFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportYamlMonths)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlainImportInserts)->Unit(benchmark::kMicrosecond);

FW_BENCH_RATIO(yaml_import, "import_yaml_locataire of a tenant with 120 months / plain inserts of the same rows",
               "BM_ImportYamlMonths", "BM_PlainImportInserts");

}  // namespace fw::bench
