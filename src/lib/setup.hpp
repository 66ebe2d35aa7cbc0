#pragma once
// Start-up: the data folders, the database and the one application state.

#include <memory>

#include "lib/app_state.hpp"

namespace fw {

inline constexpr int kFatalExitCode = 101;

// Writes the message to the error stream and ends the process with code 101.
[[noreturn]] void fatal_stop(const std::string& message);

// The start-up hook. Fatal conditions end the process; a folder that cannot be
// created is returned as the hook's error.
Result<std::unique_ptr<AppState>> setup_app();

}  // namespace fw
