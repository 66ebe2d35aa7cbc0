#include "shell/opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "shell/texts.hpp"

extern char** environ;

namespace fw::shell {

namespace {

// How long xdg-open gets to say that it cannot open the target. It hands the target to the
// desktop and exits at once, or fails at once; without a desktop session it runs the program
// itself and stays until the program closes, which the end of the wait takes as opened.
constexpr auto kVerdictWait = std::chrono::seconds(2);

Result<pid_t> spawn_xdg_open(std::string_view target) {
  const std::string argument(target);
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  if (const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); rc != 0) {
    if (rc == ENOENT) return fail(open_failed_text(target, kNoOpenerText));
    return fail(opener_failed_text(std::strerror(rc)));
  }
  return pid;
}

// Reaped in the background so that the caller never waits for the handler; without a thread
// to spare, it is waited for.
void reap_later(pid_t pid) {
  try {
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  } catch (const std::system_error&) {
    ::waitpid(pid, nullptr, 0);
  }
}

// What xdg-open's exit status says, in the user's words.
Status verdict(std::string_view target, int status) {
  if (WIFEXITED(status)) {
    switch (WEXITSTATUS(status)) {
      case 0:
        return {};
      case 2:
        return fail(open_failed_text(target, kOpenTargetMissingText));
      case 3:
        return fail(open_failed_text(target, kNoProgramToOpenText));
      default:
        return fail(open_failed_text(target, opener_exit_text(WEXITSTATUS(status))));
    }
  }
  return fail(open_failed_text(target, kOpenerStoppedText));
}

}  // namespace

Status open_with_default_handler(std::string_view target) {
  FW_TRY_ASSIGN(pid, spawn_xdg_open(target));
  const auto deadline = std::chrono::steady_clock::now() + kVerdictWait;
  auto pause = std::chrono::milliseconds(5);
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(pid, &status, WNOHANG);
    if (ended == pid) return verdict(target, status);
    if (ended < 0 && errno != EINTR) return {};  // reaped elsewhere: nothing more to learn
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(50));
  }
  reap_later(pid);
  return {};
}

void start_default_handler(std::string_view target) {
  if (auto pid = spawn_xdg_open(target)) reap_later(*pid);
}

}  // namespace fw::shell
