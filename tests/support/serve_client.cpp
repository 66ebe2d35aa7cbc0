#include "support/serve_client.hpp"

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

namespace fw::test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr std::string_view kAddressPrefix = "Fenwara: http://127.0.0.1:";

// Reads one line from `fd` within the time-out.
Result<std::string> read_line(int fd, std::chrono::steady_clock::duration timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  std::string line;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return fail("no address line within the time-out");
    pollfd pfd{fd, POLLIN, 0};
    const int ready = ::poll(&pfd, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char c = 0;
    const ssize_t n = ::read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return fail("the program closed its output before printing its address: " + line);
    if (c == '\n') return line;
    line += c;
  }
}

}  // namespace

Result<std::unique_ptr<ServeClient>> ServeClient::start(const std::filesystem::path& home) {
  std::unique_ptr<ServeClient> client(new ServeClient());
  client->home_ = home;
  std::filesystem::create_directories(home / "data");
  std::filesystem::create_directories(home / "config");

  std::vector<std::string> env = {"HOME=" + home.string(), "XDG_DATA_HOME=" + (home / "data").string(),
                                  "XDG_CONFIG_HOME=" + (home / "config").string(), "GSETTINGS_BACKEND=memory"};
  if (const char* path = std::getenv("PATH")) env.push_back(std::string("PATH=") + path);
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  std::string program = FW_FENWARA_BINARY;
  std::string serve = "--serve", port_flag = "--port", zero = "0";
  char* argv[] = {program.data(), serve.data(), port_flag.data(), zero.data(), nullptr};

  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return fail("pipe failed");
  const std::string err_log = (home / "serve.stderr").string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, err_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const int rc = posix_spawn(&client->pid_, program.c_str(), &actions, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (rc != 0) {
    ::close(out[0]);
    client->pid_ = -1;
    return fail("cannot start " + program);
  }

  auto line = read_line(out[0], kStartTimeout);
  // Later output is not read: the program prints nothing more on success.
  ::close(out[0]);
  if (!line) return fail(line.error());
  if (!line->starts_with(kAddressPrefix)) return fail("unexpected first line: " + *line);
  const std::string rest = line->substr(kAddressPrefix.size());
  const auto slash = rest.find("/?token=");
  if (slash == std::string::npos) return fail("no token in: " + *line);
  client->port_ = std::stoi(rest.substr(0, slash));
  client->token_ = rest.substr(slash + 8);
  return client;
}

ServeClient::~ServeClient() { stop(); }

void ServeClient::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

std::filesystem::path ServeClient::data_dir() const { return home_ / "data" / "com.tolmerin.fenwara"; }

ServeReply ServeClient::invoke(const std::string& command, const Json& args) {
  return invoke_with_token(command, args, token_);
}

ServeReply ServeClient::invoke_with_token(const std::string& command, const Json& args, const std::string& token) {
  httplib::Client http("127.0.0.1", port_);
  http.set_connection_timeout(5);
  http.set_read_timeout(60);
  httplib::Headers headers = {{"X-Fenwara-Token", token}};
  auto response = http.Post("/invoke/" + command, headers, args.dump(), "application/json");
  if (!response) return ServeReply{0, httplib::to_string(response.error())};
  return ServeReply{response->status, response->body};
}

}  // namespace fw::test
