#pragma once
// Opens URLs, files and folders with the desktop's default handler.

#include <string_view>

#include "services/app_state.hpp"
#include "util/result.hpp"

namespace fw::shell {

// Starts the default handler (xdg-open) on the target without a shell and
// without waiting for it.
Status open_with_default_handler(std::string_view target);

}  // namespace fw::shell
