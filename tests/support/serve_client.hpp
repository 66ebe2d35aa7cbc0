#pragma once
// The real program started with --serve on a free port, and calls to it over
// HTTP as the interface makes them. The process is stopped with the object.

#include <gtest/gtest.h>
#include <httplib.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "support/process.hpp"
#include "support/test_support.hpp"
#include "util/json.hpp"
#include "util/result.hpp"

namespace fw::test {

struct ServeReply {
  int status = 0;  // 200 with JSON, 400 with the error text, 403 refused; 0 when unreachable
  std::string body;
};

class ServeClient {
 public:
  // Starts the built program with HOME, XDG_DATA_HOME and XDG_CONFIG_HOME
  // under `home`, and waits for its address line.
  static Result<std::unique_ptr<ServeClient>> start(const std::filesystem::path& home);
  ~ServeClient();
  ServeClient(const ServeClient&) = delete;
  ServeClient& operator=(const ServeClient&) = delete;

  // POST /invoke/<command> with the session's token.
  ServeReply invoke(const std::string& command, const Json& args = Json::object());
  // POST with a token of the caller's choice (to test refusals).
  ServeReply invoke_with_token(const std::string& command, const Json& args, const std::string& token);
  // POST /invoke/<command> with this body and these headers only, as any client may send it.
  httplib::Result post(const std::string& command, const std::string& body, const httplib::Headers& headers) const;

  int port() const { return port_; }
  pid_t pid() const { return process_->pid(); }
  // Sends `signal` to the program.
  void signal(int signal) { process_->kill(signal); }
  // Waits for the program to end: its exit code, or nullopt on time-out.
  std::optional<int> wait(std::chrono::milliseconds timeout) { return process_->wait(timeout); }
  const std::string& token() const { return token_; }
  // The application data folder the program uses.
  std::filesystem::path data_dir() const;

 private:
  ServeClient() = default;

  std::unique_ptr<ChildProcess> process_;
  int port_ = 0;
  std::string token_;
  std::filesystem::path home_;
};

// A plain TCP connection to the program, for requests no polite client sends:
// headers without their body, bytes one at a time.
class RawConnection {
 public:
  explicit RawConnection(int port);
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return fd_ >= 0; }
  // Sends all of `bytes`; false when the connection no longer takes them.
  bool send(std::string_view bytes);
  // The status of the answer that begins within `timeout`; 0 when none did.
  int read_status(std::chrono::milliseconds timeout);
  // Whether the program closed the connection within `timeout` (what it sent
  // meanwhile is dropped).
  bool closed_within(std::chrono::milliseconds timeout);

 private:
  int fd_ = -1;
  std::string received_;
};

// The most memory the process has used so far (its peak resident size), in KiB.
long peak_memory_kib(pid_t pid);

// A test against the real program, started in a home folder of its own.
class ServeFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = ServeClient::start(home.path());
    ASSERT_TRUE(started.has_value()) << started.error();
    app = std::move(*started);
  }

  TempDir home;
  std::unique_ptr<ServeClient> app;
};

}  // namespace fw::test
