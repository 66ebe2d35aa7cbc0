#pragma once
// Local dates and times as the stored texts use them.

#include <chrono>
#include <string>

namespace fw {

// Formats a moment in the local time zone with strftime codes.
std::string format_local(std::chrono::system_clock::time_point when, const char* format);

inline std::string local_today() { return format_local(std::chrono::system_clock::now(), "%Y-%m-%d"); }

}  // namespace fw
