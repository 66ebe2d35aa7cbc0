// Checks the seed corpus of the dispatch target: every command that the target
// may call has at least one seed, and every seed names a command of the table
// and carries a JSON object. Files named regress-* (inputs of faults found
// before) are kept as they were found and not checked.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "sandbox.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: corpus_check <corpus folder>\n");
    return 2;
  }
  std::set<std::string> seeded;
  int faults = 0;
  for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
    const std::string file = entry.path().filename().string();
    if (file.starts_with("regress-")) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto end = text.find('\n');
    const std::string command = text.substr(0, end);
    if (!fw::command_table().find(command) || fw::fuzz::is_left_out(command)) {
      std::fprintf(stderr, "%s: `%s` is not a command the target calls\n", file.c_str(), command.c_str());
      ++faults;
      continue;
    }
    if (end == std::string::npos || !fw::Json::parse(text.substr(end + 1), nullptr, false).is_object()) {
      std::fprintf(stderr, "%s: the second line is not a JSON object\n", file.c_str());
      ++faults;
    }
    seeded.insert(command);
  }
  for (const auto& command : fw::fuzz::fuzzable_commands()) {
    if (!seeded.contains(command)) {
      std::fprintf(stderr,
                   "no seed for `%s`: add fuzz/corpus/dispatch/%s holding the command name, a new line, and the "
                   "JSON arguments of a call that succeeds on the fuzz database\n",
                   command.c_str(), command.c_str());
      ++faults;
    }
  }
  std::printf("%zu commands seeded, %d faults\n", seeded.size(), faults);
  return faults == 0 ? 0 : 1;
}
