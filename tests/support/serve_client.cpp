/*
 * Runs the built program as a child in a given home folder, learns its port and token from the
 * first line it prints, and then calls it over loopback. invoke adds the session's token and
 * passes through invoke_with_token to post, which does the HTTP work. RawConnection works on a
 * bare socket instead, so a test decides which bytes go out and when, and can watch for the answer
 * or the close. Peak memory is read from what the kernel reports under /proc.
 */
#include "support/serve_client.hpp"

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

namespace fw::test {

namespace {

constexpr auto kStartTimeout = std::chrono::seconds(30);
constexpr std::string_view kAddressPrefix = "Fenwara: http://127.0.0.1:";

}  // namespace

Result<std::unique_ptr<ServeClient>> ServeClient::start(const std::filesystem::path& home) {
  // The constructor is private, so std::make_unique cannot be used here.
  std::unique_ptr<ServeClient> client(new ServeClient());
  client->home_ = home;
  std::filesystem::create_directories(home / "data");
  std::filesystem::create_directories(home / "config");
  client->process_ =
      std::make_unique<ChildProcess>(fenwara_binary(), std::vector<std::string>{"--serve", "--port", "0"},
                                     std::map<std::string, std::string>{{"HOME", home.string()},
                                                                        {"XDG_DATA_HOME", (home / "data").string()},
                                                                        {"XDG_CONFIG_HOME", (home / "config").string()},
                                                                        {"GSETTINGS_BACKEND", "memory"}});

  // Later output is not read: the program prints nothing more on success.
  const auto line = client->process_->read_line(kStartTimeout);
  // Returning early destroys the client, whose destructor stops the program that was started.
  if (!line) return fail("no address line within the time-out: " + client->process_->error_output());
  if (!line->starts_with(kAddressPrefix)) return fail("unexpected first line: " + *line);
  const std::string rest = line->substr(kAddressPrefix.size());
  // With the prefix removed, "4567/?token=abc" gives port 4567 and token "abc"; the 8 below is the
  // length of "/?token=".
  const auto slash = rest.find("/?token=");
  if (slash == std::string::npos) return fail("no token in: " + *line);
  client->port_ = std::stoi(rest.substr(0, slash));
  client->token_ = rest.substr(slash + 8);
  return client;
}

ServeClient::~ServeClient() {
  // A polite stop first; the process object kills what is left.
  process_->kill(SIGTERM);
  // Waiting also empties the pipes, so a program that prints while it stops is not held up. If a
  // test has already waited for the exit, both calls here return without effect.
  process_->wait(std::chrono::seconds(5));
}

std::filesystem::path ServeClient::data_dir() const { return home_ / "data" / "com.tolmerin.fenwara"; }

ServeReply ServeClient::invoke(const std::string& command, const Json& args) {
  return invoke_with_token(command, args, token_);
}

ServeReply ServeClient::invoke_with_token(const std::string& command, const Json& args, const std::string& token) {
  auto response = post(command, args.dump(), {{"X-Fenwara-Token", token}});
  // Status 0 marks a call that got no HTTP answer; the body then holds the library's error text.
  if (!response) return ServeReply{0, httplib::to_string(response.error())};
  return ServeReply{response->status, response->body};
}

httplib::Result ServeClient::post(const std::string& command, const std::string& body,
                                  const httplib::Headers& headers) const {
  // A client for each call means no connection is kept from one call to the next.
  httplib::Client http("127.0.0.1", port_);
  http.set_connection_timeout(5);
  http.set_read_timeout(60);
  return http.Post("/invoke/" + command, headers, body, "application/json");
}

RawConnection::RawConnection(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(fd_);
    // -1 is what connected tests for, and it keeps the destructor from closing the same descriptor
    // twice.
    fd_ = -1;
  }
}

RawConnection::~RawConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool RawConnection::send(std::string_view bytes) {
  while (!bytes.empty()) {
    // The system may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an error; otherwise SIGPIPE could end the whole test process.
    const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

namespace {

// Reads what is there within the time left; false on end of stream, error or time-out.
bool read_some(int fd, std::string& into, std::chrono::steady_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
  // poll takes a negative time as no limit, so a deadline that has passed must be caught before
  // it.
  if (left.count() <= 0) return false;
  pollfd ready{fd, POLLIN, 0};
  if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
  char chunk[4096];
  const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
  if (got <= 0) return false;
  into.append(chunk, static_cast<std::size_t>(got));
  return true;
}

}  // namespace

int RawConnection::read_status(std::chrono::milliseconds timeout) {
  const auto until = std::chrono::steady_clock::now() + timeout;
  // The status line may arrive in pieces, so bytes gather in received_ until the line is complete.
  // They stay there: a second call answers the same status again.
  while (received_.find("\r\n") == std::string::npos) {
    if (!read_some(fd_, received_, until)) return 0;
  }
  // "HTTP/1.1 403 Forbidden"
  if (!received_.starts_with("HTTP/1.") || received_.size() < 12) return 0;
  // The three digits start at index 9, which is why at least 12 characters are required above.
  return std::stoi(received_.substr(9, 3));
}

bool RawConnection::closed_within(std::chrono::milliseconds timeout) {
  // The deadline is fixed once, so a program that keeps sending cannot extend the wait.
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd ready{fd_, POLLIN, 0};
    if (::poll(&ready, 1, static_cast<int>(left.count())) <= 0) return false;
    char chunk[4096];
    // Zero is an orderly close and a negative result an error such as a reset; both count as
    // closed.
    if (::recv(fd_, chunk, sizeof chunk, 0) <= 0) return true;
  }
}

long peak_memory_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // stol skips the blanks after the label and stops at the unit. The answer is -1 when the file
    // cannot be opened or has no such line, as after the process has gone.
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace fw::test
