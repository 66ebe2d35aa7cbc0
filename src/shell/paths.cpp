/*
 * Works out the folders the application uses and bundles them with the opener. The data folder
 * comes from environment variables alone, while the documents folder comes from running a helper
 * program and checking what it printed. Failures travel as Result errors, and platform_folders
 * passes both results on without looking at them. Nothing here creates a folder or checks that one
 * exists.
 */
#include "shell/paths.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "shell/opener.hpp"
#include "shell/texts.hpp"
#include "util/text.hpp"

extern char** environ;

namespace fw::shell {

namespace {

Result<std::filesystem::path> home_dir() {
  const char* home = std::getenv("HOME");
  if (!home || !*home) return fail(std::string(kHomeUnsetText));
  return std::filesystem::path(home);
}

// Runs a program without a shell and returns what it printed.
Result<std::string> run_capture(const char* program, const char* arg) {
  int pipe_fds[2];
  if (::pipe(pipe_fds) != 0) return fail("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_fds[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>(program), const_cast<char*>(arg), nullptr};
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  if (rc != 0) {
    ::close(pipe_fds[0]);
    return fail(program_not_found_text(program));
  }
  // Reading to the end comes before waitpid, since a child that fills the pipe blocks until
  // someone reads it. The end arrives only because the parent has closed its own write end.
  std::string out;
  char buffer[512];
  ssize_t n = 0;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return fail(program_failed_text(program));
  return out;
}

}  // namespace

Result<std::filesystem::path> app_data_dir() {
  std::filesystem::path base;
  // An unset, empty or relative value falls back to HOME: /data is used as it stands, data/x is
  // ignored.
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg && std::filesystem::path(xdg).is_absolute()) {
    base = xdg;
  } else {
    FW_TRY_ASSIGN(home, home_dir());
    base = home / ".local" / "share";
  }
  return base / kBundleIdentifier;
}

Result<std::filesystem::path> documents_dir() {
  FW_TRY_ASSIGN(output, run_capture("xdg-user-dir", "DOCUMENTS"));
  const auto path = std::filesystem::path(trimmed(output));
  // xdg-user-dir answers the home folder itself when Documents is not configured.
  auto normal = [](const std::filesystem::path& p) {
    // lexically_normal keeps a trailing slash, so /home/u/ matches /home/u only after the loop;
    // the size test spares the root.
    std::string text = p.lexically_normal().string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    return text;
  };
  // Without HOME the comparison is skipped and any absolute path passes.
  auto home = home_dir();
  if (path.empty() || !path.is_absolute() || (home && normal(path) == normal(*home))) {
    return fail(std::string(kNoDocumentsFolderText));
  }
  return path;
}

PlatformFolders platform_folders() { return {app_data_dir(), documents_dir(), open_with_default_handler}; }

}  // namespace fw::shell
