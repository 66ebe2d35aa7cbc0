#pragma once

namespace fw::shell {

// Builds the window and runs the event loop; returns only on a fatal failure.
int run_window();

}  // namespace fw::shell
