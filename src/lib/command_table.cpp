/*
 * Keeps the rows sorted by name and builds error texts for the header's templates. Registration
 * runs from add or add_stateless through add_row to insert; find then hands out the row whose
 * wrapper is called.
 */
#include "lib/command_table.hpp"

#include <exception>

namespace fw {

std::string invalid_args_text(std::string_view key, std::string_view command, std::string_view message) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(message);
}

CommandResult encode_result(const Json& value) {
  try {
    return dump_compact(value);
  } catch (const std::exception& e) {
    return fail("JSON error: " + std::string(e.what()));
  }
}

const CommandRow* CommandTable::find(std::string_view name) const {
  auto it = rows_.find(name);
  // The pointer stays valid while other rows are inserted, since map nodes do not move.
  return it == rows_.end() ? nullptr : &it->second;
}

void CommandTable::run_apart(std::string_view name) {
  auto it = rows_.find(name);
  // A name not registered is a fault of the program's own table.
  if (it == rows_.end()) std::terminate();
  // Works only after the command's own add.
  it->second.runs_apart = true;
}

std::vector<std::string> CommandTable::names() const {
  std::vector<std::string> out;
  out.reserve(rows_.size());
  for (const auto& [name, row] : rows_) out.push_back(name);
  return out;
}

Status CommandTable::insert(CommandRow row) {
  // A copy, because the row, name included, is moved into the map beside its key.
  auto name = row.name;
  if (rows_.contains(name)) return fail("command `" + name + "` registered twice");
  rows_.emplace(std::move(name), std::move(row));
  return {};
}

void CommandTable::add_row(CommandRow row) {
  if (!insert(std::move(row))) std::terminate();
}

}  // namespace fw
