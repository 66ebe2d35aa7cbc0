#pragma once
// What both transports share: the shell's own commands, answered before the
// dispatcher sees a call.

#include <functional>
#include <string>
#include <string_view>

#include "lib/command_table.hpp"
#include "services/app_state.hpp"
#include "util/version.hpp"

namespace fw::shell {

// One call from the page, whichever transport brought it: the shell's own
// "plugin:" commands (the version, the opener) or the dispatcher's, all behind
// the application lock. `launch` replaces the desktop's opener (tests).
CommandResult run_bridge_command(AppState& state, std::string_view name, std::string_view args_text,
                                 const Launcher& launch = {});

// Whether the opener may hand this URL to the desktop: mail, telephone and web
// addresses only.
bool opener_allows_url(std::string_view url);

// The script the page needs to reach the back end; `http_token` is empty in the window.
std::string bridge_script(std::string_view http_token);

}  // namespace fw::shell
