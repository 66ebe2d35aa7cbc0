#pragma once
// The real program started with --serve on a free port, and calls to it over
// HTTP as the interface makes them. The process is stopped with the object.

#include <gtest/gtest.h>
#include <httplib.h>

#include <filesystem>
#include <memory>
#include <string>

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
