// The shell's own commands: the version, and what the opener lets the page
// hand to the desktop.

#include "shell/opener.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "services/config_store.hpp"
#include "shell/bridge.hpp"
#include "support/test_support.hpp"

namespace fw::test {
namespace {

namespace fs = std::filesystem;

// Runs the shell's bridge commands against the fixture's application state and compares each whole
// answer, then looks at what reached the desktop. Tests that call `run` get a launcher that
// appends its target to `launched` and reports success, so an empty `launched` proves that a
// refusal came before any launch. `launched` grows over a whole test, so a test either clears it
// between calls or compares the full sequence. The last two tests use the real launcher instead,
// with a script named xdg-open placed first on PATH, to check how a child process's ending becomes
// an answer.
class OpenerTest : public AppFixture {
 protected:
  // Runs a call as the page makes it, with a launcher that records instead of starting xdg-open.
  CommandResult run(std::string_view name, const Json& args) {
    // The arguments go in as JSON text, so parsing and type checks are exercised too. The empty
    // Status means success, which the bridge answers as the JSON text `null`.
    return shell::run_bridge_command(*state, name, dump_compact(args), [this](std::string_view target) {
      launched.emplace_back(target);
      return Status{};
    });
  }

  // Stores a password hash and clears the unlocked flag. The ASSERT returns from this helper only:
  // if the write fails, the test is marked failed but its caller carries on with the flag
  // unchanged.
  void lock() {
    ASSERT_TRUE(put_config_value(db(), "app_password_hash", "$2b$12$abcdefghijklmnopqrstuu"));
    state->unlocked = false;
  }

  // Creates the parent folders first, because an ofstream does not make them. The temporary stream
  // closes at the end of its statement, so the one-byte file is complete on return, and returning
  // the path lets the case tables create files inline.
  fs::path touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path) << "x";
    return path;
  }

  // Targets in call order. GoogleTest builds a new fixture for each test, so the list starts
  // empty.
  std::vector<std::string> launched;
};

TEST_F(OpenerTest, VersionAndUnknownShellCommands) {
  // Answers are JSON text, which is why the version carries its own quotes.
  EXPECT_EQ(run("plugin:app|version", Json::object()), CommandResult("\"1.0.0\""));
  // `open_url_now` starts with the name of an accepted command and `plugin:` has nothing after the
  // colon, so matching on a prefix would fail here.
  for (const char* name : {"plugin:window|close", "plugin:window|set_size", "plugin:opener|reveal_item_in_dir",
                           "plugin:opener|open_url_now", "plugin:"}) {
    SCOPED_TRACE(name);
    // A URL that would be accepted goes with each name, so the refusal can only come from the
    // name.
    EXPECT_EQ(run(name, {{"url", "https://example.org"}}),
              CommandResult(fail(std::string("Command ") + name + " not allowed")));
  }
  EXPECT_TRUE(launched.empty());
  // Names without the `plugin:` prefix take the ordinary command route, where an unknown one is
  // "not found" rather than "not allowed".
  EXPECT_EQ(shell::run_bridge_command(*state, "get_app_version", "{}"), CommandResult("\"1.0.0\""));
  EXPECT_EQ(shell::run_bridge_command(*state, "open_url", "{}"), CommandResult(fail("Command open_url not found")));
}

TEST_F(OpenerTest, UrlsOfTheFourSchemesOnly) {
  struct Case {
    std::string url;
    bool allowed;
  };
  // Beyond the scheme, the form counts: `https:example.org` lacks its slashes and is refused,
  // while `tel:` and `mailto:` need none. A leading space is not trimmed away, and the empty
  // string is refused.
  const std::vector<Case> cases = {
      {"mailto:gestion@example.fr?subject=Quittance", true},
      {"tel:+33123456789", true},
      {"http://example.org", true},
      {"https://example.org/chemin?a=1#b", true},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"fenwara://app/index.html", false},
      {"ftp://example.org", false},
      {"https:example.org", false},
      {" https://example.org", false},
      {"smb://serveur/partage", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    // Without this, the second allowed URL would be compared with a list that still holds the
    // first.
    launched.clear();
    const auto result = run("plugin:opener|open_url", {{"url", c.url}});
    if (c.allowed) {
      EXPECT_EQ(result, CommandResult("null"));
      // The URL arrives unchanged, query and fragment included.
      EXPECT_EQ(launched, std::vector<std::string>{c.url});
    } else {
      EXPECT_EQ(result, CommandResult(fail("Not allowed to open url " + c.url)));
      EXPECT_TRUE(launched.empty());
    }
  }
}

TEST_F(OpenerTest, MissingArgumentsAndLaunchFailuresAreErrors) {
  // A missing key and a value of the wrong type give different messages, and both name the
  // argument and the command.
  EXPECT_EQ(run("plugin:opener|open_url", Json::object()),
            CommandResult(fail("invalid args `url` for command `plugin:opener|open_url`: command "
                               "plugin:opener|open_url missing required key url")));
  EXPECT_EQ(run("plugin:opener|open_path", {{"path", 3}}),
            CommandResult(fail("invalid args `path` for command `plugin:opener|open_path`: invalid type: integer `3`, "
                               "expected a string")));
  EXPECT_TRUE(launched.empty());

  // The launcher's own error must reach the page word for word, so this call passes a failing
  // launcher in place of the recording one.
  EXPECT_EQ(shell::run_bridge_command(*state, "plugin:opener|open_url", R"({"url":"https://example.org"})",
                                      [](std::string_view) -> Status { return fail("xdg-open introuvable"); }),
            CommandResult(fail("xdg-open introuvable")));
}

TEST_F(OpenerTest, PathsUnderTheDocumentSubFoldersOnly) {
  const fs::path outside = dir / "outside";
  touch(outside / "secret.pdf");
  const fs::path receipt = touch(documents / "quittances" / "2024" / "Dupont" / "quittance.pdf");
  touch(documents / "backups" / "fenwara.db");
  // Two links with opposite outcomes: this one sits in an allowed folder but leads out of it, and
  // the one in `archives` leads to a receipt in another allowed folder. The resolved target
  // decides, not the place of the link.
  fs::create_symlink(outside, documents / "quittances" / "fuite");
  fs::create_directories(documents / "archives");
  fs::create_symlink(receipt, documents / "archives" / "raccourci.pdf");

  struct Case {
    std::string path;
    std::optional<fs::path> opens;  // the real file handed to the desktop
  };
  // The paths are judged after resolution: `quittances/../backups/fenwara.db` ends in `backups`
  // and is refused, while `2024/../2024` comes back to the receipt. `quittancesX` shares only
  // leading letters with an allowed folder, so whole path components must match. The allowed
  // folder itself, relative paths and a path with an embedded NUL are refused; the explicit length
  // 3 keeps that NUL in the string. A file that does not exist yet is still accepted by the scope.
  const std::vector<Case> cases = {
      {receipt.string(), receipt},
      {touch(documents / "signatures" / "signature.png").string(), documents / "signatures" / "signature.png"},
      // Attached documents open only as their rows record them (below).
      {touch(documents / "work_documents" / "devis.pdf").string(), std::nullopt},
      {touch(documents / "contractor_documents" / "contractor_1" / "kbis.pdf").string(), std::nullopt},
      {touch(documents / "contract_documents" / "bail_1" / "bail.pdf").string(), std::nullopt},
      {(documents / "archives" / "raccourci.pdf").string(), receipt},
      {(documents / "quittances" / "2024" / ".." / "2024" / "Dupont" / "quittance.pdf").string(), receipt},
      {(documents / "quittances" / "pas-encore.pdf").string(), documents / "quittances" / "pas-encore.pdf"},
      {touch(documents / "reports" / "releve.csv").string(), std::nullopt},
      {(documents / "backups" / "fenwara.db").string(), std::nullopt},
      {(documents / "quittances" / ".." / "backups" / "fenwara.db").string(), std::nullopt},
      {(documents / "quittances" / "2024" / ".." / ".." / ".." / ".." / "outside" / "secret.pdf").string(),
       std::nullopt},
      {(documents / "quittances" / "fuite" / "secret.pdf").string(), std::nullopt},
      {touch(documents / "quittancesX" / "a.pdf").string(), std::nullopt},
      {touch(documents / "libre.pdf").string(), std::nullopt},
      {(documents / "quittances").string(), std::nullopt},
      {(documents / "quittances/").string(), std::nullopt},
      {"quittances/2024/Dupont/quittance.pdf", std::nullopt},
      {"/etc/passwd", std::nullopt},
      {"", std::nullopt},
      {receipt.string() + std::string("\0/x", 3), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    launched.clear();
    const auto result = run("plugin:opener|open_path", {{"path", c.path}});
    if (c.opens) {
      EXPECT_EQ(result, CommandResult("null"));
      // `weakly_canonical` is needed because `pas-encore.pdf` does not exist and `canonical` would
      // throw on it. The launcher receives the resolved path, not the spelling the page sent.
      EXPECT_EQ(launched, std::vector<std::string>{fs::weakly_canonical(*c.opens).string()});
    } else {
      // The refusal quotes the path as it was asked for, not as it was resolved.
      EXPECT_EQ(result, CommandResult(fail("Not allowed to open path " + c.path)));
      EXPECT_TRUE(launched.empty());
    }
  }
}

TEST_F(OpenerTest, PathScopeCoversEveryDocumentsFolderInUse) {
  // The three files share the relative path `quittances/a.pdf`, so only their base folder can
  // explain a different answer.
  const fs::path old_receipt = touch(documents / "quittances" / "a.pdf");
  const fs::path chosen = dir / "Mes documents";
  const fs::path new_receipt = touch(chosen / "quittances" / "a.pdf");
  const fs::path never_used = touch(dir / "Jamais choisi" / "quittances" / "a.pdf");
  auto open = [&](const fs::path& path) { return run("plugin:opener|open_path", {{"path", path.string()}}); };

  // A folder the setting names, even by hand, is in scope while it is in
  // effect; the default folder, in use from the start, stays in scope.
  ASSERT_TRUE(put_config_value(db(), "documents_base_dir", "  " + chosen.string() + " "));
  // The setting was written with spaces around the path, and they must not stop the folder from
  // matching.
  EXPECT_EQ(open(new_receipt), CommandResult("null"));
  EXPECT_EQ(open(old_receipt), CommandResult("null"));
  EXPECT_EQ(open(never_used), CommandResult(fail("Not allowed to open path " + never_used.string())));

  // Named by hand and never used, it leaves the scope with the setting; once
  // chosen, it stays after the setting moves on.
  ASSERT_TRUE(put_config_value(db(), "documents_base_dir", "   "));
  // A setting made only of spaces names no folder, and the direct write to the configuration left
  // no lasting trace of the chosen one.
  EXPECT_EQ(open(new_receipt), CommandResult(fail("Not allowed to open path " + new_receipt.string())));
  // Going through the command is what makes the difference: the folder stays in scope even after
  // the second call resets the setting with null.
  ok("save_document_storage_path", {{"path", chosen.string()}});
  ok("save_document_storage_path", {{"path", nullptr}});
  EXPECT_EQ(open(new_receipt), CommandResult("null"));
  EXPECT_EQ(open(old_receipt), CommandResult("null"));
  // Six calls were made and two refused, which leaves four launches in call order.
  EXPECT_EQ(launched, (std::vector<std::string>{
                          fs::weakly_canonical(new_receipt).string(), fs::weakly_canonical(old_receipt).string(),
                          fs::weakly_canonical(new_receipt).string(), fs::weakly_canonical(old_receipt).string()}));
}

TEST_F(OpenerTest, AttachedDocumentsOpenOnlyFromTheirRowsFolderUnderTheDocumentsFolder) {
  sql("INSERT INTO travaux (id, titre) VALUES (4, 'Toiture')");
  sql("INSERT INTO artisan (id, nom) VALUES (7, 'Toitures Martin')");
  const fs::path stored = touch(documents / "work_documents" / "work_4" / "20250301102000123_devis.pdf");
  const fs::path kbis = touch(documents / "contractor_documents" / "contractor_7" / "20250301102000123_kbis.pdf");
  const fs::path lease = touch(documents / "contract_documents" / "bail_3" / "20250301102000123_bail.pdf");
  // Lies beside `stored` in the same folder and differs only in having no row, so the folder alone
  // does not open it.
  const fs::path unrecorded = touch(documents / "work_documents" / "work_4" / "20250301102000124_autre.pdf");
  // Folders named like the row's own, elsewhere; another work's folder.
  const fs::path lookalike = touch(dir / "elsewhere" / "work_documents" / "work_4" / "x.txt");
  const fs::path other_work = touch(documents / "work_documents" / "work_5" / "20250301102000123_devis.pdf");
  // All three rows belong to work 4. For `lookalike` and `other_work` the row exists but the
  // folder is wrong, which shows that a row alone is not enough either.
  for (const auto& path : {stored, lookalike, other_work}) {
    sql("INSERT INTO work_documents (work_id, file_path) VALUES (4, ?1)", path.string());
  }
  sql("INSERT INTO contractor_documents (contractor_id, file_path) VALUES (7, ?1)", kbis.string());
  sql("INSERT INTO contract_document (entity_type, entity_id, doc_type, title, file_path) "
      "VALUES ('bail', 3, 'bail', 'Bail', ?1)",
      lease.string());
  auto open = [&](const fs::path& path) { return run("plugin:opener|open_path", {{"path", path.string()}}); };

  for (const auto& path : {stored, kbis, lease}) {
    SCOPED_TRACE(path);
    launched.clear();
    EXPECT_EQ(open(path), CommandResult("null"));
    EXPECT_EQ(launched, std::vector<std::string>{fs::canonical(path).string()});
  }
  // Cleared once before the loop, so the final check covers all three refusals together.
  launched.clear();
  for (const auto& path : {unrecorded, lookalike, other_work}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(open(path), CommandResult(fail("Not allowed to open path " + path.string())));
  }
  EXPECT_TRUE(launched.empty());
  // Once the documents folder has moved, a file of the earlier one opens where it was stored.
  ok("save_document_storage_path", {{"path", (dir / "Nouveau dossier").string()}});
  // The current documents folder no longer contains this file, yet its recorded path must keep
  // working after the move.
  EXPECT_EQ(open(stored), CommandResult("null"));
  EXPECT_EQ(launched, std::vector<std::string>{fs::canonical(stored).string()});
}

TEST_F(OpenerTest, NothingOpensWhileTheApplicationIsLocked) {
  const fs::path receipt = touch(documents / "quittances" / "a.pdf");
  lock();
  const Json url = {{"url", "https://example.org"}};
  const Json path = {{"path", receipt.string()}};
  EXPECT_EQ(run("plugin:opener|open_path", path), CommandResult(fail("Application verrouillée.")));
  EXPECT_EQ(run("plugin:opener|open_url", url), CommandResult(fail("Application verrouillée.")));
  // A command that is refused anyway gives the lock's message here, so the lock is checked before
  // the name.
  EXPECT_EQ(run("plugin:window|close", Json::object()), CommandResult(fail("Application verrouillée.")));
  EXPECT_TRUE(launched.empty());
  // The lock screen still reads the version.
  EXPECT_EQ(run("plugin:app|version", Json::object()), CommandResult("\"1.0.0\""));
  EXPECT_EQ(run("get_app_version", Json::object()), CommandResult("\"1.0.0\""));

  // Only the flag is restored; the password hash stays stored, and the same two calls now succeed.
  state->unlocked = true;
  EXPECT_EQ(run("plugin:opener|open_path", path), CommandResult("null"));
  EXPECT_EQ(run("plugin:opener|open_url", url), CommandResult("null"));
  EXPECT_EQ(launched, (std::vector<std::string>{fs::weakly_canonical(receipt).string(), "https://example.org"}));
}

// A stand-in for xdg-open first on PATH: it writes down its argument, then ends as `mode` says
// (an exit status, "killed", or "foreground": it stays, as a program run by xdg-open itself, until
// `stop` appears or its folder goes).
class DesktopStandIn {
 public:
  // PATH is copied into a string because a later setenv may invalidate the pointer from getenv.
  // The old folders stay behind `bin_`, since the script itself needs `cat` and `sleep`. The
  // script records its argument before it reads the mode, so even a killed run leaves a trace.
  explicit DesktopStandIn(const fs::path& dir)
      : bin_(dir / "bin"), old_path_(std::getenv("PATH") ? std::getenv("PATH") : "") {
    fs::create_directories(bin_);
    std::ofstream script(bin_ / "xdg-open");
    script << "#!/bin/sh\nprintf '%s' \"$1\" > '" << asked().string() << "'\n"
           << "mode=$(cat '" << mode_file().string() << "')\n"
           << "case \"$mode\" in\n"
           << "  killed) kill -9 $$ ;;\n"
           << "  foreground) while [ -d '" << bin_.string() << "' ] && [ ! -e '" << stop().string()
           << "' ]; do sleep 0.05; done ;;\n"
           << "  *) exit \"$mode\" ;;\n"
           << "esac\n";
    // The script must be flushed and closed before it runs: Linux refuses to execute a file that
    // is still open for writing.
    script.close();
    // A file made by ofstream has no execute permission, and the PATH search needs it.
    fs::permissions(bin_ / "xdg-open", fs::perms::owner_all);
    ::setenv("PATH", (bin_.string() + ":" + old_path_).c_str(), 1);
  }
  // The object owns a change to the whole process's environment, so a copy would restore PATH a
  // second time.
  DesktopStandIn(const DesktopStandIn&) = delete;
  DesktopStandIn& operator=(const DesktopStandIn&) = delete;
  ~DesktopStandIn() { ::setenv("PATH", old_path_.c_str(), 1); }

  // Removing the earlier record makes sure that the next check reads what this run wrote and not a
  // leftover.
  void answer(const std::string& mode) {
    fs::remove(asked());
    std::ofstream(mode_file()) << mode;
  }
  // Points PATH at a folder that is never created, which hides any xdg-open installed on the
  // machine as well. The destructor still restores the old value.
  void without_opener() { ::setenv("PATH", (bin_ / "none").string().c_str(), 1); }
  fs::path asked() const { return bin_ / "asked.txt"; }
  fs::path stop() const { return bin_ / "stop"; }

 private:
  fs::path mode_file() const { return bin_ / "mode"; }
  fs::path bin_;
  std::string old_path_;
};

TEST_F(OpenerTest, AFileTheDesktopCannotOpenIsAFrenchError) {
  const fs::path receipt = touch(documents / "quittances" / "2024" / "Dupont" / "quittance_2024-03.pdf");
  DesktopStandIn desktop(dir.path());
  // Through the bridge as the page calls it, with the desktop's own opener.
  auto open = [&] {
    return shell::run_bridge_command(*state, "plugin:opener|open_path", dump_compact(Json{{"path", receipt.string()}}));
  };
  struct Case {
    std::string mode;
    CommandResult want;
  };
  // The wording follows the exit status alone: status 2 says the file does not exist although the
  // receipt is there. A death by signal has no exit code and gets its own sentence. Messages name
  // the file without its folder.
  const std::vector<Case> cases = {
      {"0", CommandResult("null")},
      {"3", fail("Impossible d'ouvrir « quittance_2024-03.pdf » : aucun programme de ce système ne sait l'ouvrir.")},
      {"2", fail("Impossible d'ouvrir « quittance_2024-03.pdf » : il n'existe pas.")},
      {"4", fail("Impossible d'ouvrir « quittance_2024-03.pdf » : le programme d'ouverture a échoué (code 4).")},
      {"killed", fail("Impossible d'ouvrir « quittance_2024-03.pdf » : le programme d'ouverture a été interrompu.")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    desktop.answer(c.mode);
    EXPECT_EQ(open(), c.want);
    // The full resolved path is passed as one argument, in the failing cases too.
    EXPECT_EQ(read_file(desktop.asked()), fs::canonical(receipt).string());
  }

  desktop.without_opener();
  EXPECT_EQ(open(), CommandResult(fail("Impossible d'ouvrir « quittance_2024-03.pdf » : aucun programme d'ouverture "
                                       "(xdg-open) n'est installé.")));
}

TEST_F(OpenerTest, AProgramThatStaysOpenCountsAsOpenedWithoutHoldingTheCaller) {
  DesktopStandIn desktop(dir.path());
  desktop.answer("foreground");
  const auto started = std::chrono::steady_clock::now();
  // The script loops until `stop` appears, so success here cannot come from an exit status.
  EXPECT_EQ(shell::open_with_default_handler("https://example.org"), Status{});
  // The verdict's wait is two seconds; the program is still running after it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  EXPECT_EQ(read_file(desktop.asked()), "https://example.org");
  // Ends the script's loop, which looks for this file every 0.05 seconds.
  std::ofstream(desktop.stop()) << "";
}

}  // namespace
}  // namespace fw::test
