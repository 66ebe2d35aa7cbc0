#pragma once
// Opens URLs, files and folders with the desktop's default handler.

#include <string_view>

#include "services/app_state.hpp"
#include "util/result.hpp"

namespace fw::shell {

// Starts the default handler (xdg-open) on the target without a shell and waits a moment (at
// most two seconds) for its verdict: a target that nothing on this system can open, or that does
// not exist, is an error in French. A handler still running after the wait counts as opened.
Status open_with_default_handler(std::string_view target);

// Starts the default handler on the target without waiting, for the window's own thread.
void start_default_handler(std::string_view target);

}  // namespace fw::shell
