#pragma once
// The command table: one row per command name, each with a wrapper that takes
// the state, decodes the arguments by key in parameter order, runs the handler
// and writes its value as compact JSON.

#include <array>
#include <cstddef>
#include <exception>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "services/app_state.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace fw {

// The outcome of one call: the JSON text of the value, or the error text.
using CommandResult = Result<std::string>;

using CommandWrapper = std::function<CommandResult(AppState* state, const Json& args, std::string_view name)>;

// One argument of a command: the key it is read from, and whether the call must carry it.
struct CommandArg {
  std::string key;
  bool required = true;
};

struct CommandRow {
  std::string name;
  bool takes_state = true;
  CommandWrapper wrapper;
  // Talks to a remote server: the command worker runs it beside the others,
  // so that a slow server holds up no other command.
  bool runs_apart = false;
  // The arguments the wrapper decodes, in parameter order; the contract test
  // compares them with the keys the interface sends.
  std::vector<CommandArg> args = {};
};

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message);

template <class T>
Result<T> decode_arg(std::string_view command, std::string_view key, const Json& args) {
  if constexpr (is_optional_v<T>) {
    if (!args.is_object()) return T{};
    auto it = args.find(std::string(key));
    if (it == args.end() || it->is_null()) return T{};
    auto value = from_json_value<typename T::value_type>(*it);
    if (!value) return fail(invalid_args_text(key, command, value.error()));
    return T(std::move(*value));
  } else {
    if (key.empty()) {
      return fail(invalid_args_text(
          key, command, "command " + std::string(command) + " has an argument with no name with a non-optional value"));
    }
    const Json* found = nullptr;
    if (args.is_object()) {
      if (auto it = args.find(std::string(key)); it != args.end()) found = &*it;
    }
    if (!found) {
      return fail(invalid_args_text(key, command,
                                    "command " + std::string(command) + " missing required key " + std::string(key)));
    }
    auto value = from_json_value<T>(*found);
    if (!value) return fail(invalid_args_text(key, command, value.error()));
    return std::move(*value);
  }
}

CommandResult encode_result(const Json& value);

template <class R>
CommandResult encode_value(Result<R>&& result) {
  if (!result) return fail(std::move(result).error());
  if constexpr (std::is_void_v<R>) {
    return std::string("null");
  } else {
    try {
      return to_json_text(*result);
    } catch (const std::exception& e) {
      return fail("JSON error: " + std::string(e.what()));
    }
  }
}

namespace detail {

template <class... A, std::size_t... I>
Result<std::tuple<std::decay_t<A>...>> decode_all([[maybe_unused]] std::string_view command,
                                                  [[maybe_unused]] const Json& args,
                                                  const std::array<std::string_view, sizeof...(A)>& keys,
                                                  std::index_sequence<I...>) {
  std::tuple<std::optional<std::decay_t<A>>...> slots;
  std::string error;
  // Decoding stops at the first failing argument, in parameter order.
  (([&] {
     if (!error.empty()) return;
     auto value = decode_arg<std::decay_t<A>>(command, keys[I], args);
     if (!value) {
       error = std::move(value).error();
       return;
     }
     std::get<I>(slots).emplace(std::move(*value));
   }()),
   ...);
  if (!error.empty()) return fail(std::move(error));
  return std::tuple<std::decay_t<A>...>(std::move(*std::get<I>(slots))...);
}

template <class... A, std::size_t... I>
std::vector<CommandArg> command_args([[maybe_unused]] const std::array<std::string_view, sizeof...(A)>& keys,
                                     std::index_sequence<I...>) {
  return {CommandArg{std::string(keys[I]), !is_optional_v<std::decay_t<A>>}...};
}

}  // namespace detail

class CommandTable {
 public:
  // A handler that takes the state: Result<R> handler(AppState&, A...).
  template <class R, class... A>
  void add(std::string_view name, Result<R> (*handler)(AppState&, A...),
           std::array<std::string_view, sizeof...(A)> keys = {}) {
    CommandRow row{std::string(name), true,
                   [handler, keys](AppState* state, const Json& args, std::string_view command) -> CommandResult {
                     if (!state) {
                       return fail("state not managed for field `state` on command `" + std::string(command) +
                                   "`. You must call `.manage()` before using this command");
                     }
                     auto decoded = detail::decode_all<A...>(command, args, keys, std::index_sequence_for<A...>{});
                     if (!decoded) return fail(std::move(decoded).error());
                     return encode_value(std::apply(
                         [&](auto&&... values) { return handler(*state, std::move(values)...); }, std::move(*decoded)));
                   }};
    row.args = detail::command_args<A...>(keys, std::index_sequence_for<A...>{});
    add_row(std::move(row));
  }

  // A handler without state: Result<R> handler(A...).
  template <class R, class... A>
  void add_stateless(std::string_view name, Result<R> (*handler)(A...),
                     std::array<std::string_view, sizeof...(A)> keys = {}) {
    CommandRow row{std::string(name), false,
                   [handler, keys](AppState*, const Json& args, std::string_view command) -> CommandResult {
                     auto decoded = detail::decode_all<A...>(command, args, keys, std::index_sequence_for<A...>{});
                     if (!decoded) return fail(std::move(decoded).error());
                     return encode_value(std::apply([&](auto&&... values) { return handler(std::move(values)...); },
                                                    std::move(*decoded)));
                   }};
    row.args = detail::command_args<A...>(keys, std::index_sequence_for<A...>{});
    add_row(std::move(row));
  }

  // Marks a registered command as one that talks to a remote server (see CommandRow).
  void run_apart(std::string_view name);

  const CommandRow* find(std::string_view name) const;
  std::vector<std::string> names() const;

  // Adds a row; fails, adding nothing, when its name is already registered.
  Status insert(CommandRow row);

 private:
  // The rows of the program itself: a name registered twice stops the start-up.
  void add_row(CommandRow row);
  std::map<std::string, CommandRow, std::less<>> rows_;
};

// The program's table, built once from every feature's registration.
const CommandTable& command_table();

}  // namespace fw
