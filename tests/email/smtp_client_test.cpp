// One message through the SMTP client against the test servers: a message
// without attachment as one plain text part, given back exactly, and the
// deadlines that hold whatever the server does.

#include "services/smtp_client.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "email/smtp_test_server.hpp"

namespace fw::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class SmtpClientTest : public WithSmtpServer<::testing::Test> {
 protected:
  SmtpAccount account(std::uint16_t port, SmtpDeadlines deadlines = {}) const {
    return SmtpAccount{server->host, port, kUser, kPassword, server->ca_file, deadlines};
  }
  static MailMessage message(std::string body) {
    return MailMessage{{"Cabinet Dupré", kUser}, {"", "nina@example.test"}, "Relance", std::move(body), {}};
  }
};

TEST_F(SmtpClientTest, DefaultDeadlinesAreFifteenSecondsToConnectAndSixtyForTheMessage) {
  const SmtpDeadlines deadlines;
  EXPECT_EQ(deadlines.connect, 15s);
  EXPECT_EQ(deadlines.whole, 60s);
  EXPECT_EQ(SmtpAccount{}.deadlines.connect, 15s);
  EXPECT_EQ(SmtpAccount{}.deadlines.whole, 60s);
}

TEST_F(SmtpClientTest, AMessageWithoutAttachmentIsOnePlainPartGivenBackExactly) {
  // Long lines cut by soft breaks, blanks at line ends, "=", a line of one
  // dot, non-ASCII text, an empty last line and no final line break.
  const std::string long_line(180, 'x');
  const std::vector<std::string> bodies = {
      "Bonjour Nina,\n\nMontant dû : 450.00 €\nÉtape : 1re relance",
      long_line + " é " + long_line + "\nfin de ligne   \n.\n..\na=b =3D\ttab\t",
      "dernière ligne vide\n",
      "",
  };
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    server->clear();
    auto sent = send_mail(account(465), message(body));
    ASSERT_TRUE(sent) << sent.error().message;
    const auto messages = server->messages();
    ASSERT_EQ(messages.size(), 1u);
    const Json mail = server->decode(messages[0]);
    EXPECT_EQ(mail["content_type"], "text/plain");
    EXPECT_EQ(mail["charset"], "utf-8");
    EXPECT_EQ(mail["transfer_encoding"], "quoted-printable");
    EXPECT_EQ(mail["from"], "Cabinet Dupré <bailleur@example.test>");
    EXPECT_EQ(mail["subject"], "Relance");
    EXPECT_EQ(mail["has_date"], true);
    EXPECT_EQ(mail["has_message_id"], true);
    EXPECT_TRUE(mail["attachments"].empty());
    EXPECT_EQ(mail["body"], body);
  }
}

TEST_F(SmtpClientTest, EachDeadlineHoldsWhateverTheServerDoes) {
  struct Case {
    std::string what;
    std::uint16_t port;
    bool delivered;
    std::string want;
  };
  // Short deadlines stand for the real ones: the mechanism is the same.
  const SmtpDeadlines deadlines{1s, 2s};
  const std::vector<Case> cases = {
      {"accepts the connection and stays silent", 2600, false, "délai de connexion dépassé (1 s)"},
      {"takes the message and never answers its end", 2601, false, "délai d'envoi dépassé (2 s)"},
      {"accepts the message and never answers the goodbye", 2602, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto started = Clock::now();
    auto sent = send_mail(account(c.port, deadlines), message("Bonjour"));
    const auto took = Clock::now() - started;
    EXPECT_LT(took, deadlines.whole + 700ms);
    if (c.delivered) {
      EXPECT_TRUE(sent) << sent.error().message;
      continue;
    }
    ASSERT_FALSE(sent);
    EXPECT_EQ(sent.error().stage, SmtpFailure::Stage::Exchange);
    EXPECT_EQ(sent.error().message, c.want);
    EXPECT_EQ(sent.error().cause, "");
    EXPECT_TRUE(sent.error().server_silent);
    EXPECT_GE(took, c.port == 2600 ? deadlines.connect : deadlines.whole);
  }
}

}  // namespace
}  // namespace fw::test
