#pragma once
// The one command handler: finds the command by exact name, decodes its
// arguments and answers once with the JSON value or the error text.

#include <optional>
#include <string_view>

#include "lib/command_table.hpp"
#include "services/app_state.hpp"

namespace fw {

// Runs a known command; nullopt when no row has that name (nothing ran).
std::optional<CommandResult> dispatch_command(AppState* state, std::string_view name, const Json& args);

// The arguments object of a call from its JSON text; no text is no arguments.
// The error reads "JSON error: …".
Result<Json> parse_call_arguments(std::string_view args_text);

// What a transport calls: the arguments as JSON text, an unknown name answered
// "Command {} not found". Never throws.
CommandResult invoke_command(AppState* state, std::string_view name, std::string_view args_text);

// Inside a catch block: the answer for the exception that left command `name`,
// its text made UTF-8.
CommandResult exception_answer(std::string_view name);

}  // namespace fw
