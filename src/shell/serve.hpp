#pragma once
// The browser transport: the interface and the command bridge over HTTP on
// 127.0.0.1, guarded by a random per-run token.

#include <cstdint>

#include "services/app_state.hpp"

namespace fw::shell {

// From now on SIGINT and SIGTERM ask `run_serve` to stop; one that comes
// before it serves makes it stop at once.
void catch_stop_signals();

// Serves until SIGINT or SIGTERM: the commands running then finish, those
// still queued are answered kServeStoppingText, and it returns 0 for the
// caller to close the database. Returns the exit code when it cannot start.
int run_serve(AppState& state, std::uint16_t port);

}  // namespace fw::shell
