// The client-to-command contract: every command a function of ui/api invokes
// is registered in the command table or answered by the shell, except those
// listed in commands_to_build.txt, a list that only shrinks.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>

#include "commands/app.hpp"
#include "lib/command_table.hpp"
#include "shell/bridge.hpp"
#include "support/test_support.hpp"
#include "util/version.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

const fs::path kTestsDir = FW_TESTS_DIR;

// Every command name that `invoke('name', ...)` or `invoke<T>("name", ...)` calls in ui/api.
std::map<std::string, std::string> invoked_commands() {
  static const std::regex call(R"(\binvoke\s*(?:<[^()]*>)?\s*\(\s*['"`]([^'"`]+)['"`])");
  std::map<std::string, std::string> names;  // name -> first file
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kTestsDir.parent_path() / "ui" / "api")) {
    if (entry.path().extension() == ".ts") files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  for (const auto& file : files) {
    const std::string text = read_file(file);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), call); it != std::sregex_iterator(); ++it) {
      names.emplace((*it)[1].str(), file.filename().string());
    }
  }
  return names;
}

std::set<std::string> commands_to_build() {
  std::ifstream in(kTestsDir / "core" / "commands_to_build.txt");
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);) {
    line.erase(0, line.find_first_not_of(" \t"));
    line.erase(line.find_last_not_of(" \t\r") + 1);
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

class ContractTest : public AppFixture {
 protected:
  // Registered in the table, or a "plugin:" command the shell answers itself.
  bool answered(const std::string& name) {
    if (command_table().find(name)) return true;
    const Launcher nothing = [](std::string_view) -> Status { return {}; };
    if (!name.starts_with("plugin:")) return false;
    const auto answer = shell::run_bridge_command(*state, name, "{}", nothing);
    return answer || answer.error() != "Command " + name + " not allowed";
  }
};

TEST_F(ContractTest, EveryClientCommandIsRegisteredOrListedAsToBuild) {
  const auto invoked = invoked_commands();
  ASSERT_GT(invoked.size(), 50u) << "ui/api was not read";
  const auto to_build = commands_to_build();
  for (const auto& [name, file] : invoked) {
    if (to_build.contains(name)) continue;
    EXPECT_TRUE(answered(name)) << "ui/api/" << file << " invokes `" << name
                                << "`, which no command answers: register it or list it in commands_to_build.txt";
  }
  for (const auto& name : to_build) {
    EXPECT_FALSE(answered(name)) << "`" << name << "` is registered now: remove it from commands_to_build.txt";
    EXPECT_TRUE(invoked.contains(name)) << "`" << name << "` is listed to build but no client function invokes it";
  }
}

TEST_F(ContractTest, TheShellAnswersItsOwnCommandsOnly) {
  EXPECT_TRUE(answered("plugin:app|version"));
  EXPECT_TRUE(answered("plugin:opener|open_url"));
  EXPECT_FALSE(answered("plugin:fs|read_file"));
  EXPECT_FALSE(answered("no_such_command"));
}

TEST(VersionTest, TheInterfaceCarriesTheProgramVersion) {
  const auto package = Json::parse(read_file(kTestsDir.parent_path() / "ui" / "package.json"), nullptr, false);
  ASSERT_TRUE(package.is_object()) << "ui/package.json was not read";
  EXPECT_EQ(package.value("version", ""), std::string(kAppVersion))
      << "ui/package.json and project(VERSION) in CMakeLists.txt must name the same version";
  EXPECT_EQ(get_app_version().value_or(""), std::string(kAppVersion));
}

}  // namespace
}  // namespace fw::test
