#include "lib/dispatcher.hpp"

#include <exception>
#include <string>

#include "services/app_lock.hpp"
#include "util/text.hpp"

namespace fw {

std::optional<CommandResult> dispatch_command(AppState* state, std::string_view name, const Json& args,
                                              const ShellCommands& shell) {
  const bool shell_owned = shell && name.starts_with(kShellCommandPrefix);
  const CommandRow* row = shell_owned ? nullptr : command_table().find(name);
  if (!shell_owned && !row) return std::nullopt;
  try {
    if (state) {
      if (auto refused = refuse_while_locked(*state, name)) return CommandResult(fail(std::move(*refused)));
    }
    if (shell_owned) return shell(name, args);
    return row->wrapper(row->takes_state ? state : nullptr, args, name);
  } catch (...) {
    return exception_answer(name);
  }
}

bool command_runs_apart(std::string_view name) {
  const CommandRow* row = command_table().find(name);
  return row && row->runs_apart;
}

CommandResult exception_answer(std::string_view name) {
  try {
    throw;
  } catch (const std::exception& e) {
    // A file system error quotes paths, which need not be UTF-8.
    return fail(utf8_lossy(e.what()));
  } catch (...) {
    return fail("unexpected failure in command " + std::string(name));
  }
}

Result<Json> parse_call_arguments(std::string_view args_text) {
  if (args_text.empty()) return Json::object();
  // The JSON reader names the bad byte, and any other fault, in English.
  if (!is_valid_utf8(args_text)) return fail(std::string(kArgumentsNotUtf8Text));
  auto parsed = parse_json_arguments(args_text);
  if (!parsed) return fail(std::string(kMalformedJsonText));
  return parsed;
}

CommandResult invoke_command(AppState* state, std::string_view name, std::string_view args_text,
                             const ShellCommands& shell) {
  // A name that is not UTF-8 names no command, and could not be quoted back.
  if (!is_valid_utf8(name)) return fail(std::string(kArgumentsNotUtf8Text));
  FW_TRY_ASSIGN(args, parse_call_arguments(args_text));
  if (auto result = dispatch_command(state, name, args, shell)) return std::move(*result);
  return fail("Command " + std::string(name) + " not found");
}

}  // namespace fw
