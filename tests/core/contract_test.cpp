// The client-to-command contract: every command a function of ui/api invokes
// is registered in the command table or answered by the shell, except those
// listed in commands_to_build.txt, a list that only shrinks; and every such
// function sends exactly the argument keys its command reads.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "commands/app.hpp"
#include "lib/command_table.hpp"
#include "shell/bridge.hpp"
#include "support/test_support.hpp"
#include "util/version.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// Reads the TypeScript files of ui/api as text, finds their invoke calls and compares command
// names and argument keys with the command table. client_calls blanks the comments, locates each
// call by regex and passes its object literal to read_literal, which collects the keys or records
// why it cannot. key_mismatches then turns each difference into a sentence for the failure output.
// ContractTest applies this to the real files, and ClientCallsTest applies the same functions to
// inline samples, so the reader is tested too. The last test compares the version of the interface
// with that of the program.
const fs::path kTestsDir = FW_TESTS_DIR;

// One `invoke('name', { key, key: value, ... })` of a client function.
struct ClientCall {
  // The bare file name; messages put "ui/api/" in front of it.
  std::string file;
  std::string function;  // the function around the call
  std::string command;
  // In source order. The list can be partial when `unreadable` is set: `{ a, ...rest }` leaves
  // just `a` here, so test `unreadable` before relying on it.
  std::vector<std::string> keys;
  std::string unreadable;  // why the keys cannot be read; empty when they can
};

// The text with its comments blanked, strings kept, so that a call shown in a comment is no call.
std::string without_comments(std::string_view source) {
  std::string text(source);
  // The quote character of the string being read, 0 outside strings. It keeps the `//` of a quoted
  // URL from being taken for a comment.
  char quote = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (quote) {
      if (c == '\\') {
        // Steps over the escaped character, so that the quote in 'it\'s' does not end the string.
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
    } else if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '/' && next == '/') {
      for (; i < text.size() && text[i] != '\n'; ++i) text[i] = ' ';
    } else if (c == '/' && next == '*') {
      const std::size_t end = std::min(text.find("*/", i + 2), text.size() - 2) + 2;
      for (; i < end; ++i) {
        // Line breaks stay and the rest becomes spaces, so the text keeps its length and words on
        // either side of a comment do not join.
        if (text[i] != '\n') text[i] = ' ';
      }
      --i;
    }
  }
  return text;
}

// The key of one member of an object literal: `key`, `key: value` or `'key': value`.
std::optional<std::string> member_key(std::string_view member) {
  // The whole member must match, so a spread such as `...form` or a shorthand method yields no
  // key. `[\s\S]` is used because a dot would stop at the line breaks of a value spread over
  // several lines.
  static const std::regex named(R"(^([A-Za-z_$][\w$]*)\s*(?::[\s\S]*)?$)");
  // The `\1` demands the same quote at both ends of the key.
  static const std::regex quoted(R"(^(['"])([^'"]*)\1\s*:[\s\S]*$)");
  std::match_results<std::string_view::const_iterator> match;
  if (std::regex_match(member.begin(), member.end(), match, named)) return match[1].str();
  if (std::regex_match(member.begin(), member.end(), match, quoted)) return match[2].str();
  return std::nullopt;
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  // The last search cannot fail, since the first one found a character to keep.
  return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// Reads the top-level keys of the object literal whose '{' is at `open`.
void read_literal(std::string_view text, std::size_t open, ClientCall& call) {
  // Counts all three kinds of bracket together. The loop starts on the opening brace itself, so
  // the literal's own members are at depth 1.
  int depth = 0;
  char quote = 0;
  std::size_t start = open + 1;
  for (std::size_t i = open; i < text.size(); ++i) {
    const char c = text[i];
    if (quote) {
      if (c == '\\') {
        ++i;
      } else if (c == quote) {
        quote = 0;
      }
      // Quoted text never reaches the bracket and comma checks, so "x,y" stays in one member.
      continue;
    }
    if (c == '\'' || c == '"' || c == '`') {
      quote = c;
    } else if (c == '{' || c == '(' || c == '[') {
      ++depth;
    } else if ((c == ',' && depth == 1) || ((c == '}' || c == ')' || c == ']') && --depth == 0)) {
      // A member ends at a comma of depth 1 or at the bracket that brings the depth back to 0. In
      // `entityType: pick({ a: 1, b: [2, 3] }, "x,y")` the depth climbs to 4 and returns to 1, so
      // none of the inner commas split it and the key read is entityType.
      const auto member = trimmed(text.substr(start, i - start));
      start = i + 1;
      // `{}` and a trailing comma both leave an empty piece, which is no member.
      if (!member.empty()) {
        const auto key = member_key(member);
        if (!key) {
          call.unreadable = "member `" + std::string(member) + "`";
          return;
        }
        call.keys.push_back(*key);
      }
      if (depth == 0) return;
    }
  }
  call.unreadable = "an object literal left open";
}

// Every invoke call of a ui/api file, with the keys of its arguments.
std::vector<ClientCall> client_calls(const std::string& file, std::string_view source) {
  // The final `\s*` takes in the space after the name, so that the character following the match
  // tells whether arguments come next.
  static const std::regex call_start(R"(\binvoke\s*(?:<[^()]*>)?\s*\(\s*['"`]([^'"`]+)['"`]\s*)");
  // The client functions are declared `export [async] function name` or `export const name =`.
  static const std::regex function_start(R"((?:\bfunction\s+|\bexport\s+const\s+)([A-Za-z_$][\w$]*))");
  // Must stay a named variable for the whole loop, as the regex iterators and their matches point
  // into it.
  const std::string text = without_comments(source);
  std::vector<ClientCall> calls;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), call_start); it != std::sregex_iterator(); ++it) {
    ClientCall call{file, "?", (*it)[1].str(), {}, {}};
    const auto at = static_cast<std::size_t>(it->position(0));
    const std::string before = text.substr(0, at);
    // Every earlier declaration overwrites the name, so the nearest one before the call wins; "?"
    // remains if there is none.
    for (auto f = std::sregex_iterator(before.begin(), before.end(), function_start); f != std::sregex_iterator();
         ++f) {
      call.function = (*f)[1].str();
    }
    std::size_t next = at + static_cast<std::size_t>(it->length(0));
    // Without a comma the call has no arguments, and its empty key list is the correct reading.
    if (next < text.size() && text[next] == ',') {
      next = text.find_first_not_of(" \t\r\n", next + 1);
      if (next == std::string::npos) {
        call.unreadable = "a call left open";
      } else if (text[next] == '{') {
        read_literal(text, next, call);
      } else if (text[next] != ')') {
        // A variable in place of a literal hides its keys, so the call is marked rather than
        // treated as sending none. A closing bracket straight after the comma is a mere trailing
        // comma and passes.
        call.unreadable = "arguments that are no object literal";
      }
    }
    calls.push_back(std::move(call));
  }
  return calls;
}

std::vector<ClientCall> ui_api_calls() {
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(kTestsDir.parent_path() / "ui" / "api")) {
    if (entry.path().extension() == ".ts") files.push_back(entry.path());
  }
  // Directory order is unspecified; sorting keeps the failure output and the first file noted for
  // a command the same on every run.
  std::sort(files.begin(), files.end());
  std::vector<ClientCall> calls;
  for (const auto& file : files) {
    auto found = client_calls(file.filename().string(), read_file(file));
    std::move(found.begin(), found.end(), std::back_inserter(calls));
  }
  return calls;
}

// Every command name that `invoke('name', ...)` or `invoke<T>("name", ...)` calls in ui/api.
std::map<std::string, std::string> invoked_commands() {
  std::map<std::string, std::string> names;  // name -> first file
  // emplace leaves an existing entry alone, which is what keeps the first file.
  for (const auto& call : ui_api_calls()) names.emplace(call.command, call.file);
  return names;
}

// How the keys a call sends differ from those its command reads, one sentence
// each. The interface sends every key its command reads, null for an absent value.
std::vector<std::string> key_mismatches(const ClientCall& call, const std::vector<CommandArg>& args) {
  const std::string where = "ui/api/" + call.file + ": " + call.function;
  // Returns before any comparison, because a partial key list would report keys as not sent that
  // may well be there.
  if (!call.unreadable.empty()) {
    return {where + " calls `" + call.command + "` with " + call.unreadable +
            ", whose keys this test cannot read: write the arguments as an object literal"};
  }
  std::set<std::string> read;
  std::string listed;
  for (const auto& arg : args) {
    read.insert(arg.key);
    listed += (listed.empty() ? "" : ", ") + arg.key;
  }
  if (listed.empty()) listed = "none";
  std::vector<std::string> out;
  // Both directions are checked, so one misspelling gives two sentences: `immeubleID` is sent but
  // not read, and `immeubleId` is read but not sent.
  for (const auto& key : call.keys) {
    if (!read.contains(key)) {
      out.push_back(where + " sends `" + key + "` to `" + call.command + "`, which reads no such key (it reads " +
                    listed + ")");
    }
  }
  for (const auto& arg : args) {
    if (std::find(call.keys.begin(), call.keys.end(), arg.key) == call.keys.end()) {
      out.push_back(where + " does not send `" + arg.key + "`, which `" + call.command + "` reads" +
                    (arg.required ? " and requires" : " (null stands for an absent value)"));
    }
  }
  return out;
}

std::set<std::string> commands_to_build() {
  // A file that cannot be opened gives an empty set, and then every invoked command has to be
  // answered.
  std::ifstream in(kTestsDir / "core" / "commands_to_build.txt");
  std::set<std::string> names;
  for (std::string line; std::getline(in, line);) {
    // On a blank line the search gives npos and the erase clears everything. On the next line npos
    // + 1 wraps to 0, with the same effect, and a carriage return at the end is dropped.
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
    // Does nothing and reports success, so asking about an opener command launches no program.
    const Launcher nothing = [](std::string_view) -> Status { return {}; };
    if (!name.starts_with("plugin:")) return false;
    const auto answer = shell::run_bridge_command(*state, name, "{}", nothing);
    // The arguments are empty, so a known command may well fail; only the exact "not allowed" text
    // counts as no answer. A change to that wording in the shell must be repeated here.
    return answer || answer.error() != "Command " + name + " not allowed";
  }
};

TEST_F(ContractTest, EveryClientCommandIsRegisteredOrListedAsToBuild) {
  const auto invoked = invoked_commands();
  // Stops here if almost nothing was found, as the loop below would otherwise pass without
  // checking much.
  ASSERT_GT(invoked.size(), 50u) << "ui/api was not read";
  const auto to_build = commands_to_build();
  for (const auto& [name, file] : invoked) {
    if (to_build.contains(name)) continue;
    EXPECT_TRUE(answered(name)) << "ui/api/" << file << " invokes `" << name
                                << "`, which no command answers: register it or list it in commands_to_build.txt";
  }
  // Makes the list shrink: an entry fails once its command is answered or no client function
  // invokes it any more.
  for (const auto& name : to_build) {
    EXPECT_FALSE(answered(name)) << "`" << name << "` is registered now: remove it from commands_to_build.txt";
    EXPECT_TRUE(invoked.contains(name)) << "`" << name << "` is listed to build but no client function invokes it";
  }
}

TEST_F(ContractTest, EveryClientFunctionSendsTheKeysItsCommandReads) {
  const auto calls = ui_api_calls();
  std::size_t compared = 0;
  for (const auto& call : calls) {
    const CommandRow* row = command_table().find(call.command);
    if (!row) continue;  // a shell command or one still to build
    ++compared;
    for (const auto& mismatch : key_mismatches(call, row->args)) ADD_FAILURE() << mismatch;
  }
  EXPECT_GT(compared, 100u) << "ui/api was not read";
}

TEST_F(ContractTest, TheShellAnswersItsOwnCommandsOnly) {
  EXPECT_TRUE(answered("plugin:app|version"));
  EXPECT_TRUE(answered("plugin:opener|open_url"));
  // Has the plugin prefix, so this refusal comes from the shell itself; the name below is turned
  // away by the prefix check.
  EXPECT_FALSE(answered("plugin:fs|read_file"));
  EXPECT_FALSE(answered("no_such_command"));
}

TEST(ClientCallsTest, KeysAreReadFromTheObjectLiteralOfEachCall) {
  const auto calls = client_calls("sample.ts", R"ts(
import { invoke } from './invoke';

/** Calls `invoke('in_a_comment', { nothing })` nowhere. */
export async function listLots(immeubleId?: number | null): Promise<Lot[]> {
  return invoke('list_lots', { immeubleId: immeubleId ?? null });
}

export async function getAuditLog(options: AuditLogOptions = {}): Promise<AuditLogPage> {
  // `limit` stays out when absent: invoke('commented_out', {})
  const offset = options.offset ?? 0;
  return invoke<AuditLogPage>("get_audit_log", {
    limit: options.limit,
    'offset': offset,
    entityType: pick({ a: 1, b: [2, 3] }, "x,y"),
  });
}

export const listImmeubles = () => invoke('list_immeubles');
export const listOwners = async () => invoke('list_owners', {});
export function saveOwner(form: OwnerForm) { return invoke('save_owner', { ...form }); }
export function saveBail(args: CommandArgs) { return invoke('save_bail', args); }
)ts");
  struct Want {
    std::string function, command;
    std::vector<std::string> keys;
    std::string unreadable;
  };
  // In source order. The two calls shown in comments are absent, so a failure to blank comments
  // already shows in the size check.
  const std::vector<Want> wants = {
      {"listLots", "list_lots", {"immeubleId"}, ""},
      {"getAuditLog", "get_audit_log", {"limit", "offset", "entityType"}, ""},
      {"listImmeubles", "list_immeubles", {}, ""},
      {"listOwners", "list_owners", {}, ""},
      {"saveOwner", "save_owner", {}, "member `...form`"},
      {"saveBail", "save_bail", {}, "arguments that are no object literal"},
  };
  // Has to be fatal, because the loop indexes both vectors up to the same size.
  ASSERT_EQ(calls.size(), wants.size());
  for (std::size_t i = 0; i < wants.size(); ++i) {
    SCOPED_TRACE(wants[i].command);
    EXPECT_EQ(calls[i].function, wants[i].function);
    EXPECT_EQ(calls[i].command, wants[i].command);
    EXPECT_EQ(calls[i].keys, wants[i].keys);
    EXPECT_EQ(calls[i].unreadable, wants[i].unreadable);
  }
}

TEST(ClientCallsTest, AMisspeltOrMissingKeyNamesTheFunctionTheCommandAndTheKey) {
  // Takes the first call of the sample; at() throws if none was recognised.
  const auto call = [](std::string_view source) { return client_calls("buildings.ts", source).at(0); };
  // The first key is optional and the second required, which selects the two endings of the "does
  // not send" sentence.
  const std::vector<CommandArg> args = {{"immeubleId", false}, {"statut", true}};
  struct Case {
    std::string source;
    std::vector<std::string> want;
  };
  const std::vector<Case> cases = {
      {"function listLots(id) { return invoke('list_lots', { immeubleId: id, statut: 'vacant' }); }", {}},
      {"function listLots(id) { return invoke('list_lots', { immeubleID: id, statut: 'vacant' }); }",
       {"ui/api/buildings.ts: listLots sends `immeubleID` to `list_lots`, which reads no such key (it reads "
        "immeubleId, statut)",
        "ui/api/buildings.ts: listLots does not send `immeubleId`, which `list_lots` reads (null stands for an absent "
        "value)"}},
      {"function listLots() { return invoke('list_lots', { immeubleId: null }); }",
       {"ui/api/buildings.ts: listLots does not send `statut`, which `list_lots` reads and requires"}},
      {"function listLots(rest) { return invoke('list_lots', { ...rest }); }",
       {"ui/api/buildings.ts: listLots calls `list_lots` with member `...rest`, whose keys this test cannot read: "
        "write the arguments as an object literal"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(key_mismatches(call(c.source), args), c.want);
  }
  EXPECT_EQ(key_mismatches(call("function f() { return invoke('list_immeubles', { id: 1 }); }"), {}),
            std::vector<std::string>{
                "ui/api/buildings.ts: f sends `id` to `list_immeubles`, which reads no such key (it reads none)"});
}

TEST(VersionTest, TheInterfaceCarriesTheProgramVersion) {
  // With false as the last argument a syntax error gives a discarded value instead of an
  // exception, and the is_object check below catches it.
  const auto package = Json::parse(read_file(kTestsDir.parent_path() / "ui" / "package.json"), nullptr, false);
  ASSERT_TRUE(package.is_object()) << "ui/package.json was not read";
  EXPECT_EQ(package.value("version", ""), std::string(kAppVersion))
      << "ui/package.json and project(VERSION) in CMakeLists.txt must name the same version";
  EXPECT_EQ(get_app_version().value_or(""), std::string(kAppVersion));
}

}  // namespace
}  // namespace fw::test
