#pragma once
// Ratios printed after the run: one benchmark's time over another's.

#include <string>

namespace fw::bench {

// Registers "label: numerator / denominator" to be printed at the end.
bool register_ratio(const std::string& label, const std::string& numerator, const std::string& denominator);

}  // namespace fw::bench

#define FW_BENCH_RATIO(id, label, numerator, denominator) \
  static const bool fw_ratio_##id = ::fw::bench::register_ratio(label, numerator, denominator)
