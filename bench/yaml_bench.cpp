// The tenant import's nesting check on a megabyte: a hostile text of
// opening brackets is refused in one pass, and a flat text of the same size
// costs that same one pass.

#include <benchmark/benchmark.h>

#include <string>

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

}  // namespace

BENCHMARK(BM_YamlNestingHostile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_YamlNestingFlat)->Unit(benchmark::kMillisecond);

}  // namespace fw::bench
