// Runs the benchmarks, then prints the registered ratios between them: each
// the median of its repetitions over the median of the anchor's. Without
// arguments of its own, every benchmark runs 5 times, interleaved at random
// with the others, so that a busy machine slows both sides of a ratio alike.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench_support.hpp"
#include "lib/setup.hpp"

namespace fw::bench {

namespace {

// Collects the ratios that benchmark files register, runs the benchmarks and prints each ratio
// from the medians. register_ratio fills a list before main reads it; RecordingReporter keeps the
// timings by benchmark name while passing them on to the console. After the run, main looks up
// both names of each Ratio in the reporter, so a name must equal the library's full run name,
// suffixes included.
struct Ratio {
  std::string label, numerator, denominator;
  double scale = 1;
};

std::vector<Ratio>& ratios() {
  // A local static is constructed on first use, so register_ratio also works from static
  // initialisers in other files, whatever their order.
  static std::vector<Ratio> list;
  return list;
}

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        samples[run.benchmark_name()].push_back(run.GetAdjustedRealTime() *
                                                benchmark::GetTimeUnitMultiplier(run.time_unit));
      } else if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
        // Keyed by run_name, which lacks the _median ending that benchmark_name() adds to an
        // aggregate, so it matches the names given in the ratios.
        medians[run.run_name.str()] = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  // The median of each benchmark's repetitions.
  std::optional<double> median(const std::string& name) const {
    // The library's own median comes first; single samples serve when it reported none, as with
    // one repetition.
    if (auto given = medians.find(name); given != medians.end()) return given->second;
    auto found = samples.find(name);
    if (found == samples.end() || found->second.empty()) return std::nullopt;
    auto values = found->second;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    // Five values give the one at index 2; four give the mean of those at 1 and 2.
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
  }
  std::map<std::string, std::vector<double>> samples;
  std::map<std::string, double> medians;
};

}  // namespace

bool register_ratio(const std::string& label, const std::string& numerator, const std::string& denominator,
                    double scale) {
  ratios().push_back({label, numerator, denominator, scale});
  return true;
}

}  // namespace fw::bench

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  static char repetitions[] = "--benchmark_repetitions=5";
  static char interleaving[] = "--benchmark_enable_random_interleaving=true";
  static char aggregates[] = "--benchmark_display_aggregates_only=true";
  // Setting either flag drops all three defaults, not just the one given.
  const bool own_settings = std::any_of(argv + 1, argv + argc, [](const char* arg) {
    return std::string_view(arg).starts_with("--benchmark_repetitions") ||
           std::string_view(arg).starts_with("--benchmark_enable_random_interleaving");
  });
  // Placed right after the program name, ahead of the caller's arguments, so a later flag from the
  // caller overrides a default.
  if (!own_settings) args.insert(args.begin() + 1, {repetitions, interleaving, aggregates});
  argc = static_cast<int>(args.size());
  // Added after argc is taken: argv ends in a null pointer that the count leaves out.
  args.push_back(nullptr);
  argv = args.data();
  fw::tune_allocator();  // as the program's start-up does
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  fw::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& ratio : fw::bench::ratios()) {
    const auto a = reporter.median(ratio.numerator);
    const auto b = reporter.median(ratio.denominator);
    // Benchmarks that were filtered out or failed leave no median, so their ratios are skipped.
    if (!a || !b || *b <= 0) continue;
    std::printf("ratio %s: %.2f (%s / %s)\n", ratio.label.c_str(), *a / *b * ratio.scale, ratio.numerator.c_str(),
                ratio.denominator.c_str());
  }
  benchmark::Shutdown();
  return 0;
}
