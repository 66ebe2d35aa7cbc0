#include "shell/serve.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <iostream>
#include <string>
#include <thread>
#include <utility>

#include "lib/command_worker.hpp"
#include "shell/assets.hpp"
#include "shell/bridge.hpp"
#include "shell/texts.hpp"
#include "util/secrets.hpp"

namespace fw::shell {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A request's line, headers and body arrive within this time however slowly
// the bytes come, and an answer is written within the second one: a client
// that trickles cannot hold a connection thread for longer.
constexpr auto kRequestDeadline = 10s;
constexpr auto kAnswerDeadline = 30s;
// How long a kept-alive connection may wait for its next request.
constexpr auto kKeepAliveIdle = 5s;
constexpr std::size_t kMaxRequestsPerConnection = 100;
constexpr std::size_t kMaxBodyBytes = std::size_t{16} * 1024 * 1024;
// The request line and headers of one request, beside its body.
constexpr std::size_t kMaxHeadBytes = std::size_t{64} * 1024;
// How long a refused request's unread body is drained before the connection ends.
constexpr auto kDiscardTime = 1s;
constexpr int kListenQueue = 128;
// Connections served at once; the others wait in the queue.
constexpr std::size_t kConnectionThreads = 64;

// Set by the checks that answer before the body is read: the connection ends
// after that answer, so that the unread body is never taken for a request.
thread_local bool close_after_answer = false;

// A connection's socket, read against a deadline per request and a byte
// budget, where the library's own stream restarts its time-out at each byte.
class DeadlineStream final : public httplib::Stream {
 public:
  explicit DeadlineStream(int sock) : sock_(sock) {}

  void begin_request() {
    read_deadline_ = Clock::now() + kRequestDeadline;
    write_deadline_.reset();
    budget_ = kMaxHeadBytes + kMaxBodyBytes;
  }
  // Whether the request ran out of time or bytes: the connection ends.
  bool cut() const { return cut_; }
  bool has_buffered() const { return offset_ < size_; }

  bool is_readable() const override { return has_buffered() || wait(POLLIN, read_deadline_); }

  bool is_writable() const override { return wait(POLLOUT, write_deadline_.value_or(Clock::now() + kAnswerDeadline)); }

  ssize_t read(char* ptr, std::size_t size) override {
    if (!has_buffered()) {
      if (budget_ == 0 || !wait(POLLIN, read_deadline_)) {
        cut_ = true;
        return -1;
      }
      const ssize_t got = ::recv(sock_, buffer_.data(), std::min(buffer_.size(), budget_), 0);
      if (got <= 0) return got;
      budget_ -= static_cast<std::size_t>(got);
      offset_ = 0;
      size_ = static_cast<std::size_t>(got);
    }
    const std::size_t n = std::min(size, size_ - offset_);
    std::memcpy(ptr, buffer_.data() + offset_, n);
    offset_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, std::size_t size) override {
    if (!write_deadline_) write_deadline_ = Clock::now() + kAnswerDeadline;
    if (!wait(POLLOUT, *write_deadline_)) {
      cut_ = true;
      return -1;
    }
    return ::send(sock_, ptr, size, MSG_NOSIGNAL);
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override { address_of(::getpeername, ip, port); }
  void get_local_ip_and_port(std::string& ip, int& port) const override { address_of(::getsockname, ip, port); }
  socket_t socket() const override { return sock_; }

 private:
  // Waits for the socket to be ready until `deadline`; false when it passed.
  bool wait(short events, Clock::time_point deadline) const {
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) return false;
      pollfd fd{sock_, events, 0};
      const int ready = ::poll(&fd, 1, static_cast<int>(left));
      if (ready > 0) return true;
      if (ready < 0 && errno != EINTR) return false;
    }
  }

  void address_of(int (*get)(int, sockaddr*, socklen_t*), std::string& ip, int& port) const {
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (get(sock_, reinterpret_cast<sockaddr*>(&address), &length) != 0) return;
    std::array<char, INET6_ADDRSTRLEN> text{};
    if (address.ss_family == AF_INET) {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
      ::inet_ntop(AF_INET, &in->sin_addr, text.data(), text.size());
      port = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
      ::inet_ntop(AF_INET6, &in6->sin6_addr, text.data(), text.size());
      port = ntohs(in6->sin6_port);
    }
    ip = text.data();
  }

  int sock_;
  std::array<char, std::size_t{16} * 1024> buffer_{};
  std::size_t offset_ = 0;
  std::size_t size_ = 0;
  std::size_t budget_ = 0;
  bool cut_ = false;
  Clock::time_point read_deadline_;
  std::optional<Clock::time_point> write_deadline_;
};

// The library's server, each connection read through a DeadlineStream.
class BoundedServer final : public httplib::Server {
 public:
  BoundedServer() {
    if (::pipe2(stopped_.data(), O_CLOEXEC) != 0) stopped_ = {-1, -1};
  }
  ~BoundedServer() override {
    for (const int fd : stopped_) {
      if (fd >= 0) ::close(fd);
    }
  }
  BoundedServer(const BoundedServer&) = delete;
  BoundedServer& operator=(const BoundedServer&) = delete;

  // The library listens with a queue of 5: a page that opens more connections
  // at once than that would see some of them reset while the threads start.
  void widen_listen_queue() { ::listen(svr_sock_, kListenQueue); }

  // Takes no more connections, and ends those waiting for their next request;
  // a request being read or answered goes on to its end. Unlike the library's
  // own stop, it also holds before the server listens.
  void stop_serving() {
    const socket_t sock = svr_sock_.exchange(INVALID_SOCKET);
    if (sock != INVALID_SOCKET) {
      ::shutdown(sock, SHUT_RDWR);
      ::close(sock);
    }
    // Never read: from now on the pipe stays readable for every waiting connection.
    if (stopped_[1] >= 0) {
      const char byte = 1;
      [[maybe_unused]] const auto written = ::write(stopped_[1], &byte, 1);
    }
  }

 private:
  bool process_and_close_socket(socket_t sock) override {
    const int on = 1;
    ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    DeadlineStream stream(sock);
    bool ok = true;
    for (std::size_t left = kMaxRequestsPerConnection; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
      if (!stream.has_buffered() && !next_request_arrives(sock, stopped_[0])) break;
      stream.begin_request();
      close_after_answer = false;
      bool connection_closed = false;
      ok = process_request(stream, left == 1, connection_closed, nullptr);
      if (!ok || connection_closed || close_after_answer || stream.cut()) break;
    }
    if (close_after_answer) discard_unread_body(sock);
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
  }

  // After an answer given before the body: closing on unread bytes would reset
  // the connection and could lose that answer, so the client first reads the
  // end of the stream while what it still sends is dropped, for a short time.
  static void discard_unread_body(int sock) {
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + kDiscardTime;
    std::array<char, std::size_t{16} * 1024> scratch;
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
      if (left <= 0) return;
      pollfd fd{sock, POLLIN, 0};
      if (::poll(&fd, 1, static_cast<int>(left)) <= 0) return;
      if (::recv(sock, scratch.data(), scratch.size(), 0) <= 0) return;
    }
  }

  // Whether a next request begins on the connection before it is idle too
  // long or the server stops.
  static bool next_request_arrives(int sock, int stopped) {
    std::array<pollfd, 2> fds{{{sock, POLLIN, 0}, {stopped, POLLIN, 0}}};
    int ready = 0;
    do {
      ready = ::poll(fds.data(), fds.size(), static_cast<int>(std::chrono::milliseconds(kKeepAliveIdle).count()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0 && fds[1].revents == 0;
  }

  std::array<int, 2> stopped_{-1, -1};
};

// SIGINT and SIGTERM only write a byte to this pipe, which is made once and
// never closed; the watcher of run_serve reads it.
std::array<int, 2> stop_signal_pipe{-1, -1};

void note_stop_signal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const auto written = ::write(stop_signal_pipe[1], &byte, 1);
  errno = saved;
}

// Calls `stop` once, on a thread of its own, when a stop signal comes (or
// came before); ends without calling it when destroyed first.
class StopWatcher {
 public:
  explicit StopWatcher(std::function<void()> stop) : stop_(std::move(stop)) {
    if (::pipe2(done_.data(), O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { watch(); });
  }
  ~StopWatcher() {
    if (thread_.joinable()) {
      const char byte = 0;
      [[maybe_unused]] const auto written = ::write(done_[1], &byte, 1);
      thread_.join();
    }
    for (const int fd : done_) {
      if (fd >= 0) ::close(fd);
    }
  }
  StopWatcher(const StopWatcher&) = delete;
  StopWatcher& operator=(const StopWatcher&) = delete;

 private:
  void watch() {
    std::array<pollfd, 2> fds{{{stop_signal_pipe[0], POLLIN, 0}, {done_[0], POLLIN, 0}}};
    for (;;) {
      const int ready = ::poll(fds.data(), fds.size(), -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || fds[1].revents != 0) return;
      if (fds[0].revents != 0) {
        stop_();
        return;
      }
    }
  }

  std::function<void()> stop_;
  std::array<int, 2> done_{-1, -1};
  std::thread thread_;
};

std::string inject_bridge(std::string html) {
  const std::string tag = "<script>" + bridge_script("") + "</script>";
  auto head = html.find("<head>");
  if (head == std::string::npos) return tag + html;
  html.insert(head + 6, tag);
  return html;
}

httplib::Server::HandlerResponse refuse(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  res.set_header("Connection", "close");
  res.set_content(std::string(text), "text/plain; charset=utf-8");
  close_after_answer = true;
  return httplib::Server::HandlerResponse::Handled;
}

// The declared body length: nullopt when absent, -1 when not a plain number.
std::optional<long long> content_length(const httplib::Request& req) {
  if (!req.has_header("Content-Length")) return std::nullopt;
  const std::string value = req.get_header_value("Content-Length");
  if (value.empty() || value.size() > 18 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return -1;
  }
  return std::stoll(value);
}

}  // namespace

void catch_stop_signals() {
  static const bool caught = [] {
    if (::pipe2(stop_signal_pipe.data(), O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction action {};
    action.sa_handler = note_stop_signal;
    sigemptyset(&action.sa_mask);
    // Calls cut short by the signal on another thread resume on their own.
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGINT, &action, nullptr) == 0 && ::sigaction(SIGTERM, &action, nullptr) == 0;
  }();
  if (!caught) std::cerr << kStopSignalsUncaughtText << std::endl;
}

int run_serve(AppState& state, std::uint16_t port) {
  BoundedServer server;
  const auto made = random_hex(40);
  if (!made) {
    std::cerr << session_token_failed_text(made.error()) << std::endl;
    return 1;
  }
  const std::string& token = *made;
  int bound_port = port;
  std::atomic<bool> stopping{false};
  CommandWorker worker(&state, [&state, &stopping](const std::string& name, const std::string& args) -> CommandResult {
    // Calls still queued when the server stops are not run.
    if (stopping) return fail(std::string(kServeStoppingText));
    return run_bridge_command(state, name, args);
  });

  server.new_task_queue = [] { return new httplib::ThreadPool(kConnectionThreads); };
  server.set_tcp_nodelay(true);
  server.set_payload_max_length(kMaxBodyBytes);

  // Runs once the headers are in, before any byte of a body is read.
  server.set_pre_routing_handler([&](const httplib::Request& req, httplib::Response& res) {
    // Only our own host names: a page of another site cannot reach us by rebinding a name.
    const std::string host = req.get_header_value("Host");
    const std::string suffix = ":" + std::to_string(bound_port);
    if (host != "127.0.0.1" + suffix && host != "localhost" + suffix) return refuse(res, 403, kHostRefusedText);
    if (req.method == "GET" || req.method == "HEAD") return httplib::Server::HandlerResponse::Unhandled;

    if (!same_secret(req.get_header_value("X-Fenwara-Token"), token)) return refuse(res, 403, kTokenInvalidText);
    const std::string encoding = req.get_header_value("Content-Encoding");
    if (!encoding.empty() && encoding != "identity") return refuse(res, 415, kCompressedBodyText);
    if (req.has_header("Transfer-Encoding")) return refuse(res, 411, kLengthRequiredText);
    const auto length = content_length(req);
    if (!length) return refuse(res, 411, kLengthRequiredText);
    if (*length < 0) return refuse(res, 400, kLengthInvalidText);
    if (static_cast<unsigned long long>(*length) > kMaxBodyBytes) return refuse(res, 413, kRequestTooLargeText);
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server.Post(R"(/invoke/(.+))", [&](const httplib::Request& req, httplib::Response& res) {
    const std::string name = req.matches[1];
    const CommandResult result = worker.call(name, req.body);
    if (result) {
      res.status = 200;
      res.set_content(*result, "application/json; charset=utf-8");
    } else {
      res.status = 400;
      res.set_content(result.error(), "text/plain; charset=utf-8");
    }
  });

  server.Get(R"(/.*)", [&](const httplib::Request& req, httplib::Response& res) {
    auto asset = serve_asset(req.path);
    if (!asset) {
      res.status = 404;
      return;
    }
    if (asset->content_type.starts_with("text/html")) asset->body = inject_bridge(std::move(asset->body));
    res.set_header("Cache-Control", "no-store");
    res.set_content(asset->body, asset->content_type);
  });

  if (port == 0) {
    bound_port = server.bind_to_any_port("127.0.0.1");
    if (bound_port < 0) {
      std::cerr << kNoFreePortText << std::endl;
      return 1;
    }
  } else if (!server.bind_to_port("127.0.0.1", port)) {
    std::cerr << port_unavailable_text(port) << std::endl;
    return 1;
  }
  server.widen_listen_queue();
  catch_stop_signals();
  const StopWatcher watcher([&] {
    stopping = true;
    server.stop_serving();
  });
  std::cout << "Fenwara: http://127.0.0.1:" << bound_port << "/?token=" << token << std::endl;
  server.listen_after_bind();
  return 0;
}

}  // namespace fw::shell
