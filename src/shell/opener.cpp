#include "shell/opener.hpp"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <string>
#include <system_error>
#include <thread>

#include "shell/texts.hpp"

extern char** environ;

namespace fw::shell {

Status open_with_default_handler(std::string_view target) {
  const std::string argument(target);
  char* argv[] = {const_cast<char*>("xdg-open"), const_cast<char*>(argument.c_str()), nullptr};
  pid_t pid = 0;
  if (const int rc = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ); rc != 0) {
    return fail(opener_failed_text(std::strerror(rc)));
  }
  // Reaped in the background so that the caller never waits for the handler;
  // without a thread to spare, xdg-open (which hands over and exits) is waited for.
  try {
    std::thread([pid] { ::waitpid(pid, nullptr, 0); }).detach();
  } catch (const std::system_error&) {
    ::waitpid(pid, nullptr, 0);
  }
  return {};
}

}  // namespace fw::shell
