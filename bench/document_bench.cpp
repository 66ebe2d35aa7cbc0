// Attaching a 50 MiB file to a work through the command (checked source,
// temporary copy, sync, final name, row), against a plain read/write copy of
// the same file with one fsync.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.hpp"
#include "commands/work_documents.hpp"

namespace {

namespace fs = std::filesystem;

// Times storing one 50 MiB file through add_work_document and, as a yardstick, a bare read/write
// loop over the same file that ends in one fsync. Both benchmarks share one DocumentBench, built
// on first use before the timed loop, so setting up the database, the work row and the source file
// is not measured. Each loop removes its result with the timer paused, and the ratio at the end
// divides the first time by the second.
constexpr std::size_t kFileBytes = 50u * 1024 * 1024;

struct DocumentBench {
  fs::path folder;
  fs::path source;
  std::unique_ptr<fw::AppState> state;
  std::int64_t work_id = 0;

  DocumentBench() : folder(fw::bench::fresh_folder("fenwara-bench-documents")) {
    state = fw::bench::open_bench_state(folder, folder / "Documents");
    if (!state->connection.exec("INSERT INTO travaux (titre) VALUES ('Toiture')")) std::abort();
    work_id = state->connection.last_insert_rowid();
    source = folder / "devis.pdf";
    std::ofstream out(source, std::ios::binary);
    std::string block(1024 * 1024, '\0');
    // Byte i is i * 31 + 7 cut to 8 bits (7, 38, 69, ...), so the file holds varied data instead
    // of one repeated value.
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    // Fifty writes of the 1 MiB block give exactly kFileBytes. The size has to stay a multiple of
    // the block, or the last write would overshoot it.
    for (std::size_t written = 0; written < kFileBytes; written += block.size()) out.write(block.data(), block.size());
    if (!out) std::abort();
  }
};

DocumentBench& document_bench() {
  static DocumentBench bench;
  return bench;
}

void BM_AddWorkDocument(benchmark::State& state) {
  auto& bench = document_bench();
  for (auto _ : state) {
    auto id = fw::add_work_document(*bench.state, bench.work_id, "devis", bench.source.string(), std::nullopt,
                                    std::nullopt, std::nullopt);
    state.PauseTiming();
    if (!id) {
      state.SkipWithError(id.error().c_str());
      break;
    }
    // Keeps the disk from filling: each run starts from an empty record folder.
    if (!fw::delete_work_document(*bench.state, *id)) std::abort();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

// What a copy costs at the least: read, write, one fsync.
void BM_PlainCopyWithFsync(benchmark::State& state) {
  auto& bench = document_bench();
  const fs::path target = bench.folder / "copie.pdf";
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    const int in = ::open(bench.source.c_str(), O_RDONLY | O_CLOEXEC);
    const int out = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (in < 0 || out < 0) std::abort();
    ssize_t n = 0;
    while ((n = ::read(in, buffer.data(), buffer.size())) > 0) {
      // A short write counts as a failure, so the loop needs no code to resume one.
      if (::write(out, buffer.data(), static_cast<std::size_t>(n)) != n) std::abort();
    }
    ::fsync(out);
    ::close(out);
    ::close(in);
    state.PauseTiming();
    // With the target gone, the next run creates a new file instead of truncating a full one.
    fs::remove(target);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kFileBytes));
}

}  // namespace

BENCHMARK(BM_AddWorkDocument)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_PlainCopyWithFsync)->Unit(benchmark::kMillisecond)->Iterations(10);

// A fixed iteration count becomes part of the benchmark's name, so these strings must follow the
// Iterations(10) above.
FW_BENCH_RATIO(add_work_document, "add_work_document of 50 MiB / plain read-write copy with one fsync",
               "BM_AddWorkDocument/iterations:10", "BM_PlainCopyWithFsync/iterations:10");
