#pragma once
// The one way tests start another program: the real program, a helper, a
// test server or a tool, with an environment of the test's own.

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace fw::test {

class ChildProcess {
 public:
  // Starts `program` (looked up on PATH when it has no slash) with `args`;
  // `env` replaces the environment (PATH is kept). Standard input is empty.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::map<std::string, std::string>& env);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The first line the child printed on standard output, within the time-out.
  std::optional<std::string> read_line(std::chrono::milliseconds timeout);
  // What the child printed on standard output and was not read as a line (after it exited: all of it).
  std::string output();
  // Waits for the exit; the exit code, or nullopt on time-out (-signal when killed).
  std::optional<int> wait(std::chrono::milliseconds timeout);
  void kill(int signal);
  // What the child wrote on its error stream so far (after it exited: all of it).
  std::string error_output();
  pid_t pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_buffer_;
  std::string err_buffer_;
  std::optional<int> exit_code_;
};

// Runs a tool to its end (at most a minute) and answers what it printed.
std::string run_tool(const std::string& program, const std::vector<std::string>& args);

// The built program, for tests that start it.
inline const char* fenwara_binary() { return FW_FENWARA_BINARY; }

}  // namespace fw::test
