/*
 * Starts a child with its standard output and error going into two pipes, and collects both
 * streams in memory. No thread reads the pipes: read_line, wait, output and error_output move what
 * has arrived into the two buffers when they are called. exit_code_ ties the methods together:
 * once it is set, wait answers from it, and neither kill nor the destructor signals the pid, which
 * the system may have given to another process.
 */
#include "support/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <thread>

extern char** environ;

namespace fw::test {

namespace {

// Returns at end of stream, on an error, or when the pipe is empty for now, and does not say
// which. The last case needs a non-blocking descriptor, which the constructor sets up; a blocking
// one would hold the caller here.
void drain(int fd, std::string& into) {
  char buffer[4096];
  while (true) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return;
    into.append(buffer, static_cast<std::size_t>(n));
  }
}

// The test process's own environment, for tools that need nothing else.
std::map<std::string, std::string> current_environment() {
  std::map<std::string, std::string> env;
  for (char** entry = environ; *entry; ++entry) {
    const std::string text = *entry;
    const auto equals = text.find('=');
    // The split is at the first equals sign: A=b=c gives the key A and the value b=c.
    if (equals != std::string::npos) env.emplace(text.substr(0, equals), text.substr(equals + 1));
  }
  return env;
}

}  // namespace

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& args,
                           const std::map<std::string, std::string>& env) {
  int out_pipe[2];
  int err_pipe[2];
  // Close-on-exec keeps these descriptors out of other children, where a stray write end would
  // stop the stream from ending. The dup2 actions below give this child copies without the flag.
  if (::pipe2(out_pipe, O_CLOEXEC) != 0 || ::pipe2(err_pipe, O_CLOEXEC) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err_pipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

  std::vector<std::string> argv_text{program};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv and envp point into the strings of the text vectors, so each text vector must be complete
  // first: growing it later could move the strings and leave the pointers dangling.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  std::vector<std::string> env_text;
  if (const char* path = std::getenv("PATH"); path && !env.contains("PATH"))
    env_text.push_back(std::string("PATH=") + path);
  for (const auto& [key, value] : env) env_text.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  if (posix_spawnp(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
    // Reported like a shell does; waitpid(-1) must never reap another child.
    pid_ = -1;
    // With the code set, wait answers 127 at once and never polls a pid that does not exist.
    exit_code_ = 127;
  }
  posix_spawn_file_actions_destroy(&actions);
  ::close(out_pipe[1]);
  ::close(err_pipe[1]);
  out_fd_ = out_pipe[0];
  err_fd_ = err_pipe[0];
  ::fcntl(out_fd_, F_SETFL, O_NONBLOCK);
  ::fcntl(err_fd_, F_SETFL, O_NONBLOCK);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !exit_code_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  ::close(out_fd_);
  ::close(err_fd_);
}

std::optional<std::string> ChildProcess::read_line(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The buffer is searched before the clock is checked, so a line that has already been
    // collected is returned even when no time is left. With "ab\ncd" buffered, "ab" is returned
    // and "cd" stays.
    if (auto end = out_buffer_.find('\n'); end != std::string::npos) {
      std::string line = out_buffer_.substr(0, end);
      out_buffer_.erase(0, end + 1);
      return line;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (::poll(fds, 2, static_cast<int>(left.count())) <= 0) continue;
    const std::size_t before = out_buffer_.size();
    drain(out_fd_, out_buffer_);
    // The error stream is emptied too, since a child blocked on a full error pipe would never get
    // to print its line.
    drain(err_fd_, err_buffer_);
    // A hang-up with no new bytes means no line can follow. An unfinished last line stays in the
    // buffer, where output still finds it.
    if (out_buffer_.size() == before && (fds[0].revents & POLLHUP)) return std::nullopt;
  }
}

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (exit_code_) return exit_code_;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < deadline) {
    drain(out_fd_, out_buffer_);
    drain(err_fd_, err_buffer_);
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // The child may have written between the drain above and its exit; those bytes are still in
      // the pipe.
      drain(out_fd_, out_buffer_);
      drain(err_fd_, err_buffer_);
      // An exit with 3 gives 3; an end by SIGKILL gives -9.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      return exit_code_;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return std::nullopt;
}

void ChildProcess::kill(int signal) {
  if (pid_ > 0 && !exit_code_) ::kill(pid_, signal);
}

std::string ChildProcess::error_output() {
  drain(err_fd_, err_buffer_);
  return err_buffer_;
}

std::string ChildProcess::output() {
  drain(out_fd_, out_buffer_);
  return out_buffer_;
}

std::string run_tool(const std::string& program, const std::vector<std::string>& args) {
  ChildProcess tool(program, args, current_environment());
  // The result is not looked at: after a minute the text so far is answered and the destructor
  // kills the tool. A tool that cannot be started gives an empty string.
  tool.wait(std::chrono::minutes(1));
  return tool.output();
}

}  // namespace fw::test
