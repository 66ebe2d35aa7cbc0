// Lists at 100× the data against the same query at 1×: the audit log's first
// and last pages among 100,000 entries against 1,000 (called again, first
// after a write, and first on a newly opened connection), and one tenant's
// receipts among 5,000 tenants (120,000 receipts) against 42 tenants (1,008).

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "commands/audit.hpp"
#include "commands/quittance.hpp"
#include "services/audit_service.hpp"
#include "util/dates.hpp"

namespace {

namespace fs = std::filesystem;

// Measures how the time of two list queries depends on table size, by running the same call on a
// small and a large database and registering the ratio. The databases are built on first use and
// kept in static maps keyed by size, so benchmarks of one size share a database and must leave its
// row count as they found it. Each loop also checks the size of the result, and some check the
// total, so a wrong answer stops the run instead of passing as a fast one.
constexpr std::int64_t kPage = 50;

// An owner's audit log of `entries` entries, one second apart, on one of
// eight entity types.
fw::AppState& audit_state(int entries) {
  // A new key yields an empty pointer, which is the sign to build that size. Later calls with the
  // same size get the same state back, including whatever connection it then holds.
  static std::map<int, std::unique_ptr<fw::AppState>> states;
  auto& state = states[entries];
  if (!state) {
    const fs::path folder = fw::bench::fresh_folder("fenwara-bench-audit-" + std::to_string(entries));
    state = fw::bench::open_bench_state(folder, folder);
    auto& conn = state->connection;
    // One transaction around the inserts: without it SQLite would commit each row on its own, and
    // filling 100,000 rows would take far longer.
    auto tx = conn.begin_immediate();
    static const char* kTypes[] = {"locataire", "immeuble", "lot", "loyer", "quittance", "travaux", "bail", "artisan"};
    // i serves both as the offset in seconds and as entity_id. Entry 0 is stamped 2020-01-01
    // 00:00:00 and entry 99,999 is stamped 2020-01-02 03:46:39; entry 9 gets type 9 % 8 = 1,
    // immeuble.
    for (int i = 0; i < entries; ++i) {
      (void)conn.exec(
          "INSERT INTO audit_log (timestamp, owner_id, action, entity_type, entity_id, entity_label, details) "
          "VALUES (datetime('2020-01-01', '+' || ?1 || ' seconds'), 1, 'UPDATE', ?2, ?1, 'Entrée', '')",
          i, kTypes[i % 8]);
    }
    if (!tx || !tx->commit()) std::abort();
  }
  return *state;
}

void AuditPage(benchmark::State& run, int entries, bool last) {
  auto& state = audit_state(entries);
  // The last page starts kPage entries before the end: 99,950 of 100,000, or 950 of 1,000. It is
  // therefore a full page, and the size check below holds for both ends of the log.
  const std::int64_t offset = last ? entries - kPage : 0;
  for (auto _ : run) {
    auto page = fw::get_audit_log(state, kPage, offset, std::nullopt);
    if (!page || page->entries.size() != kPage) {
      run.SkipWithError(page ? "wrong page size" : page.error().c_str());
      break;
    }
  }
}

// The first call after a write: an entry appended, then the first page; or
// the newest entry deleted and one appended. The appended entries are deleted
// at the end, so the log keeps its size.
void AuditPageAfterWrite(benchmark::State& run, int entries, bool deletes) {
  auto& state = audit_state(entries);
  auto& conn = state.connection;
  // Highest id before this benchmark writes anything; the clean-up at the end uses it to tell
  // appended rows from the original ones.
  auto before = conn.query_one<std::int64_t>("SELECT MAX(id) FROM audit_log");
  // Follows the number of rows the log should hold, to be compared with page->total. Appending
  // alone takes it from 1,000 to 1,001, 1,002 and so on; a delete with an append leaves it at
  // 1,000.
  std::int64_t expected = entries;
  // Whatever ran before on this log is not this benchmark's first call.
  if (!fw::get_audit_log(state, kPage, 0, std::nullopt)) run.SkipWithError("cannot read the log");
  for (auto _ : run) {
    // The write that precedes each call is set-up, so it stays outside the timing; the read that
    // follows it is what counts.
    run.PauseTiming();
    if (deletes) {
      (void)conn.exec("DELETE FROM audit_log WHERE id = (SELECT MAX(id) FROM audit_log)");
      --expected;
    }
    fw::log_audit(conn, "UPDATE", "locataire", 1, "Entrée", "");
    ++expected;
    run.ResumeTiming();
    auto page = fw::get_audit_log(state, kPage, 0, std::nullopt);
    // Comparing the total catches a count left over from before the write, which the page size
    // alone would not show.
    if (!page || page->entries.size() != kPage || page->total != expected) {
      run.SkipWithError(page ? "wrong total" : page.error().c_str());
      break;
    }
  }
  // The library may call this function several times with growing iteration counts, and each call
  // starts by expecting exactly `entries` rows, so the appended ones have to go. In delete mode
  // each run removes one row and adds one, which leaves nothing to trim.
  if (!deletes && before) (void)conn.exec("DELETE FROM audit_log WHERE id > ?1", *before);
}

// The first call on a connection opened just before, as after the program's start.
void AuditPageOnNewConnection(benchmark::State& run, int entries) {
  auto& state = audit_state(entries);
  const fs::path file = state.data_dir / "fenwara.db";
  for (auto _ : run) {
    run.PauseTiming();
    // Replaces the shared state's connection, so later benchmarks of this size run on the last one
    // opened here. Opening happens with the timer paused; only the first query on the new
    // connection is measured.
    state.connection = fw::bench::open_bench_database(file);
    run.ResumeTiming();
    auto page = fw::get_audit_log(state, kPage, 0, std::nullopt);
    if (!page || page->entries.size() != kPage || page->total != entries) {
      run.SkipWithError(page ? "wrong total" : page.error().c_str());
      break;
    }
  }
}

void BM_AuditFirstPage100k(benchmark::State& run) { AuditPage(run, 100'000, false); }
void BM_AuditFirstPage1k(benchmark::State& run) { AuditPage(run, 1'000, false); }
void BM_AuditLastPage100k(benchmark::State& run) { AuditPage(run, 100'000, true); }
void BM_AuditLastPage1k(benchmark::State& run) { AuditPage(run, 1'000, true); }
void BM_AuditFirstPageAfterAppend100k(benchmark::State& run) { AuditPageAfterWrite(run, 100'000, false); }
void BM_AuditFirstPageAfterAppend1k(benchmark::State& run) { AuditPageAfterWrite(run, 1'000, false); }
void BM_AuditFirstPageAfterDelete100k(benchmark::State& run) { AuditPageAfterWrite(run, 100'000, true); }
void BM_AuditFirstPageAfterDelete1k(benchmark::State& run) { AuditPageAfterWrite(run, 1'000, true); }
void BM_AuditFirstPageOnNewConnection100k(benchmark::State& run) { AuditPageOnNewConnection(run, 100'000); }
void BM_AuditFirstPageOnNewConnection1k(benchmark::State& run) { AuditPageOnNewConnection(run, 1'000); }

// `tenants` tenants with 24 months of receipts each.
fw::AppState& receipts_state(int tenants) {
  static std::map<int, std::unique_ptr<fw::AppState>> states;
  // Built once per tenant count, in the same way as audit_state.
  auto& state = states[tenants];
  if (!state) {
    const fs::path folder = fw::bench::fresh_folder("fenwara-bench-receipt-list-" + std::to_string(tenants));
    state = fw::bench::open_bench_state(folder, folder);
    auto& conn = state->connection;
    auto tx = conn.begin_immediate();
    // Ids are given explicitly as 1 to tenants, so TenantReceipts can pick one by arithmetic
    // without a lookup.
    for (int t = 1; t <= tenants; ++t) {
      (void)conn.exec("INSERT INTO locataire (id, nom, loyer, charges, owner_id) VALUES (?1, ?2, 500, 50, 1)", t,
                      "Locataire " + std::to_string(t));
      // m runs past 11, so this relies on month_key to carry months 12 to 23 into the following
      // year.
      for (int m = 0; m < 24; ++m) {
        (void)conn.exec(
            "INSERT INTO quittance (locataire_id, mois, pdf_path, etat_id, owner_id) VALUES (?1, ?2, ?3, 2, 1)", t,
            fw::month_key(2022, m), "/q/" + std::to_string(t) + "-" + std::to_string(m) + ".pdf");
      }
    }
    if (!tx || !tx->commit()) std::abort();
  }
  return *state;
}

void TenantReceipts(benchmark::State& run, int tenants) {
  auto& state = receipts_state(tenants);
  for (auto _ : run) {
    // Picks a tenant from the middle of the table: id 2,500 of 5,000, or 21 of 42. Either one has
    // 24 receipts, so the result is equally long and the sizes differ just in the rows around it.
    auto list = fw::list_quittances(state, tenants / 2, std::nullopt);
    if (!list || list->size() != 24) {
      run.SkipWithError(list ? "wrong count" : list.error().c_str());
      break;
    }
  }
}

void BM_TenantReceipts5000(benchmark::State& run) { TenantReceipts(run, 5'000); }
void BM_TenantReceipts42(benchmark::State& run) { TenantReceipts(run, 42); }

// No fixed iteration count here: the library chooses it, and the names carry no suffix. The ratios
// below can therefore use the bare function names.
BENCHMARK(BM_AuditFirstPage100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditFirstPage1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditLastPage100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditLastPage1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditFirstPageAfterAppend100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditFirstPageAfterAppend1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditFirstPageAfterDelete100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditFirstPageAfterDelete1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditFirstPageOnNewConnection100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AuditFirstPageOnNewConnection1k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenantReceipts5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TenantReceipts42)->Unit(benchmark::kMicrosecond);

// The two names must match registered benchmarks exactly; main prints no line for a ratio when it
// has no result under one of them.
FW_BENCH_RATIO(audit_first, "get_audit_log first page, 100,000 entries / 1,000 entries", "BM_AuditFirstPage100k",
               "BM_AuditFirstPage1k");
FW_BENCH_RATIO(audit_last, "get_audit_log last page, 100,000 entries / 1,000 entries", "BM_AuditLastPage100k",
               "BM_AuditLastPage1k");
FW_BENCH_RATIO(audit_after_append, "get_audit_log first page after an append, 100,000 entries / 1,000 entries",
               "BM_AuditFirstPageAfterAppend100k", "BM_AuditFirstPageAfterAppend1k");
FW_BENCH_RATIO(audit_after_delete, "get_audit_log first page after a delete, 100,000 entries / 1,000 entries",
               "BM_AuditFirstPageAfterDelete100k", "BM_AuditFirstPageAfterDelete1k");
FW_BENCH_RATIO(audit_new_connection, "get_audit_log first page on a new connection, 100,000 entries / 1,000 entries",
               "BM_AuditFirstPageOnNewConnection100k", "BM_AuditFirstPageOnNewConnection1k");
FW_BENCH_RATIO(tenant_receipts, "list_quittances of one tenant, 120,000 receipts / 1,008 receipts",
               "BM_TenantReceipts5000", "BM_TenantReceipts42");

}  // namespace
