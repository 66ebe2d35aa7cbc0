#pragma once
// The e-mail tests' SMTP server (smtp_server.py) on a loopback address of this
// process's own, with certificates from a CA made here with openssl: STARTTLS
// on 587; TLS from the start on 465, 25 and 2525; TLS with a certificate for
// another name on 2465; no TLS at all on 587 of `plain_host`.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/process.hpp"
#include "support/test_support.hpp"
#include "util/json.hpp"

namespace fw::test {

inline constexpr const char* kUser = "bailleur@example.test";
inline constexpr const char* kPassword = "s3cret pass";

// The lines of a mail batch's report, joined there by " | ".
inline std::vector<std::string> report_lines(std::string_view report) {
  std::vector<std::string> lines;
  for (std::size_t at = 0;;) {
    const auto end = report.find(" | ", at);
    lines.emplace_back(report.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return lines;
    at = end + 3;
  }
}

class SmtpServer {
 public:
  SmtpServer();
  ~SmtpServer();
  SmtpServer(const SmtpServer&) = delete;
  SmtpServer& operator=(const SmtpServer&) = delete;

  // The stored messages, oldest first.
  std::vector<std::filesystem::path> messages() const;
  // The message as Python's e-mail parser reads it, with its envelope
  // (mail_from, rcpt_tos, tls, port).
  Json decode(const std::filesystem::path& eml) const;
  // Forgets the stored messages.
  void clear() const;

  TempDir dir;
  std::string host;
  std::string plain_host;
  std::filesystem::path outdir;
  std::filesystem::path ca_file;
  std::unique_ptr<ChildProcess> process;
  bool ready = false;
  std::string failure;
};

// A fixture whose suite shares one server. It listens on port 587, which
// needs root: the tests skip otherwise.
template <class Base>
class WithSmtpServer : public Base {
 protected:
  static void SetUpTestSuite() { server = new SmtpServer(); }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "the test SMTP server listens on port 587, which needs root";
    Base::SetUp();
    ASSERT_TRUE(server->ready) << "SMTP test server did not start: " << server->failure;
    server->clear();
  }

  // The active owner's SMTP settings, pointing at the server's `port`.
  void configure(std::uint16_t port, const std::string& from_label = "", const std::string& subject = "",
                 const std::string& body = "") {
    this->ok("save_smtp_config", {{"config",
                                   {{"server", server->host},
                                    {"port", port},
                                    {"user", kUser},
                                    {"password", kPassword},
                                    {"from_label", from_label},
                                    {"email_subject", subject},
                                    {"email_body", body}}}});
  }

  static inline SmtpServer* server = nullptr;
};

}  // namespace fw::test
