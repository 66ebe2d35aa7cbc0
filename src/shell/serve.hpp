#pragma once
// The browser transport: the interface and the command bridge over HTTP on
// 127.0.0.1, guarded by a random per-run token.

#include <cstdint>

#include "services/app_state.hpp"

namespace fw::shell {

// Serves until the process ends; returns the exit code when it cannot start.
int run_serve(AppState& state, std::uint16_t port);

}  // namespace fw::shell
