#pragma once
// Start-up: the data folders, the database and the one application state.

#include <filesystem>
#include <memory>

#include "services/app_state.hpp"

namespace fw {

inline constexpr int kFatalExitCode = 101;

// Writes the message to the error stream, shows it through the fatal message
// hook when one is installed, and ends the process with code 101.
[[noreturn]] void fatal_stop(const std::string& message);

// Shows a fatal start-up message to the user before the process ends (the
// window installs a dialog); it returns once the user has read it.
using FatalMessageHook = void (*)(const std::string& message);
void set_fatal_message_hook(FatalMessageHook hook);

// What the platform layer found for the start-up hook: the application data
// folder, the user's Documents folder (none when there is none) and the
// desktop's opener.
struct PlatformFolders {
  Result<std::filesystem::path> data_dir;
  Result<std::filesystem::path> documents_dir;
  Launcher launch;
};

// Sets the allocator's thresholds once, before any thread is busy.
void tune_allocator();

// The start-up hook. Fatal conditions end the process; a folder that cannot be
// created is returned as the hook's error.
Result<std::unique_ptr<AppState>> setup_app(PlatformFolders platform);

// The automatic backup of the day, once the program is up (the window runs it
// on the command worker after its page has loaded): a failure is written to
// the error stream as "Auto-backup skipped: {}".
void run_daily_backup(AppState& state);

}  // namespace fw
