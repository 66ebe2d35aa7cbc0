// Runs the benchmarks, then prints the registered ratios between them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_support.hpp"

namespace fw::bench {

namespace {

struct Ratio {
  std::string label, numerator, denominator;
};

std::vector<Ratio>& ratios() {
  static std::vector<Ratio> list;
  return list;
}

class RecordingReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) {
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
        seconds[run.benchmark_name()] = run.GetAdjustedRealTime() * benchmark::GetTimeUnitMultiplier(run.time_unit);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

bool register_ratio(const std::string& label, const std::string& numerator, const std::string& denominator) {
  ratios().push_back({label, numerator, denominator});
  return true;
}

}  // namespace fw::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  fw::bench::RecordingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  for (const auto& ratio : fw::bench::ratios()) {
    auto a = reporter.seconds.find(ratio.numerator);
    auto b = reporter.seconds.find(ratio.denominator);
    if (a == reporter.seconds.end() || b == reporter.seconds.end() || b->second <= 0) continue;
    std::printf("ratio %s: %.2f (%s / %s)\n", ratio.label.c_str(), a->second / b->second, ratio.numerator.c_str(),
                ratio.denominator.c_str());
  }
  benchmark::Shutdown();
  return 0;
}
