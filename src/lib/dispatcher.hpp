#pragma once
// The one command handler: finds the command by exact name, decodes its
// arguments and answers once with the JSON value or the error text.

#include <functional>
#include <optional>
#include <string_view>

#include "lib/command_table.hpp"
#include "lib/texts.hpp"
#include "services/app_state.hpp"

namespace fw {

// Names with this prefix belong to the transport (the shell's opener and
// version), not to the command table.
inline constexpr std::string_view kShellCommandPrefix = "plugin:";

// The transport's own commands: the answer for a name with the shell prefix.
using ShellCommands = std::function<CommandResult(std::string_view name, const Json& args)>;

// Runs a known command, table or shell; nullopt when no one has that name
// (nothing ran). Every call with a state passes the application lock here
// first, whether its command takes the state or not.
std::optional<CommandResult> dispatch_command(AppState* state, std::string_view name, const Json& args,
                                              const ShellCommands& shell = {});

// The arguments object of a call from its JSON text; no text is no arguments.
// Text that is not UTF-8 is refused with kArgumentsNotUtf8Text, text that is
// not JSON with kMalformedJsonText.
Result<Json> parse_call_arguments(std::string_view args_text);

// What a transport calls: the arguments as JSON text, an unknown name answered
// "Command {} not found". Never throws.
CommandResult invoke_command(AppState* state, std::string_view name, std::string_view args_text,
                             const ShellCommands& shell = {});

// Whether the command table marks `name` as one that talks to a remote server.
bool command_runs_apart(std::string_view name);

// Inside a catch block: the answer for the exception that left command `name`,
// its text made UTF-8.
CommandResult exception_answer(std::string_view name);

}  // namespace fw
