// Importing a statement of 10,000 lines against plain inserts of the same rows
// in one transaction: the import's own cost (parsing, keys, duplicate check).

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "bench_support.hpp"
#include "commands/bank.hpp"
#include "services/bank_statement.hpp"

namespace {

// Also the expected count of imported lines in one benchmark and of duplicates in the other.
constexpr int kLines = 10'000;

std::string ten_thousand_lines() {
  std::string text = "date;libellé;référence;montant\n";
  for (int i = 0; i < kLines; ++i) {
    text += std::to_string(1 + i % 28) + "/03/2024;PRLV SEPA FOURNISSEUR " + std::to_string(i) + ";REF" +
            std::to_string(i) + ";-" + std::to_string(i % 5000) + "," + std::to_string(10 + i % 90) + "\n";
  }
  return text;
}

std::unique_ptr<fw::AppState>& bank_state() {
  static std::unique_ptr<fw::AppState> state = [] {
    const auto folder = fw::bench::fresh_folder("fenwara-bench-bank");
    auto opened = fw::bench::open_bench_state(folder, folder);
    // The plain inserts attach their import to the lowest account id, so an account must exist
    // before they run.
    if (!opened->connection.exec("INSERT INTO bank_account (label) VALUES ('Compte principal')")) std::abort();
    return opened;
  }();
  return state;
}

// Transactions go first because they carry the id of their import. The account stays for the next
// iteration.
void clear(fw::AppState& state) {
  if (!state.connection.exec_script("DELETE FROM bank_txn; DELETE FROM bank_statement_import;")) std::abort();
}

void BM_ImportBankCsv(benchmark::State& state) {
  auto& app = *bank_state();
  const std::string content = ten_thousand_lines();
  for (auto _ : state) {
    // Without this untimed clearing, the second iteration would find its own lines again and
    // import none of them.
    state.PauseTiming();
    clear(app);
    state.ResumeTiming();
    auto done = fw::import_bank_csv(app, "Compte principal", content);
    if (!done || done->imported_count != kLines) state.SkipWithError("import failed");
  }
}

// The same rows, already parsed, written with one prepared insert.
void BM_PlainBankInserts(benchmark::State& state) {
  auto& app = *bank_state();
  // Parsed once before the loop, so that only the writes are measured.
  const auto parsed = fw::parse_statement(ten_thousand_lines());
  auto& db = app.connection;
  for (auto _ : state) {
    state.PauseTiming();
    clear(app);
    state.ResumeTiming();
    if (auto done = fw::bench::insert_raw_statement(db, parsed); !done) {
      state.SkipWithError(done.error().c_str());
      break;
    }
  }
}

// A statement imported a second time: every line is a duplicate.
void BM_ReimportBankCsv(benchmark::State& state) {
  auto& app = *bank_state();
  const std::string content = ten_thousand_lines();
  // Starts from empty tables, then imports once untimed. The loop never clears, which is what
  // makes each of its lines a duplicate.
  clear(app);
  if (!fw::import_bank_csv(app, "Compte principal", content)) std::abort();
  for (auto _ : state) {
    auto done = fw::import_bank_csv(app, "Compte principal", content);
    if (!done || done->duplicate_count != kLines) state.SkipWithError("import failed");
  }
}

}  // namespace

BENCHMARK(BM_PlainBankInserts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportBankCsv)->Unit(benchmark::kMillisecond);
// Reported with its own time only; no ratio uses it.
BENCHMARK(BM_ReimportBankCsv)->Unit(benchmark::kMillisecond);

FW_BENCH_RATIO(bank_import, "import_bank_csv of 10,000 lines / plain inserts of the same rows", "BM_ImportBankCsv",
               "BM_PlainBankInserts");
