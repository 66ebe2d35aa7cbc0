#pragma once
// What both transports share: the shell's own commands, answered before the
// dispatcher sees a call.

#include <optional>
#include <string_view>

#include "lib/app_state.hpp"
#include "lib/command_table.hpp"

namespace fw::shell {

inline constexpr std::string_view kAppVersion = "1.0.0";

// The answer of a "plugin:" command, or nullopt for a program command.
std::optional<CommandResult> run_plugin_command(AppState& state, std::string_view name, std::string_view args_text);

// The script the page needs to reach the back end; `http_token` is empty in the window.
std::string bridge_script(std::string_view http_token);

}  // namespace fw::shell
