#pragma once

namespace fw::shell {

// How the window is started: for a person, or for a WebDriver server that
// drives it (`--automation` on the command line, nothing else turns it on).
enum class WindowMode { Desktop, Automation };

// Builds the window and runs the event loop until the window closes or
// SIGINT or SIGTERM comes; returns 0 once the database is closed.
int run_window(WindowMode mode = WindowMode::Desktop);

}  // namespace fw::shell
