#pragma once
// Sending one e-mail over SMTP with libcurl: always over TLS (STARTTLS on
// port 587, TLS from the first byte on any other port), the server's
// certificate and host name checked against the system's authorities.
// Mailbox parsing and header encoding live here too.

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "util/result.hpp"

namespace fw {

struct Mailbox {
  std::string name;  // display name, may be empty
  std::string address;
};

// A bare address "local@domain". The error is the reason, in French.
Result<Mailbox> parse_address(std::string_view text);

// A bare address, or a display name (plain or quoted) followed by an address
// in angle brackets.
Result<Mailbox> parse_mailbox(std::string_view text);

// How long one message may take, whatever the server does: reaching the
// server up to its greeting, and the whole exchange from the first byte to
// the end of the connection.
struct SmtpDeadlines {
  std::chrono::milliseconds connect{15'000};
  std::chrono::milliseconds whole{60'000};
};

struct SmtpAccount {
  std::string host;
  std::uint16_t port = 465;
  std::string user;
  std::string password;
  // Authorities to trust instead of the system's; only tests set it.
  std::optional<std::filesystem::path> ca_file;
  SmtpDeadlines deadlines;
};

struct MailAttachment {
  std::string file_name;
  std::string content_type;
  std::string data;
};

struct MailMessage {
  Mailbox from;
  Mailbox to;
  std::string subject;
  std::string body;  // plain text, UTF-8
  std::vector<MailAttachment> attachments;
};

struct SmtpFailure {
  // Setup: the message or the connection could not be prepared; nothing left.
  // Exchange: the conversation with the server failed.
  enum class Stage { Setup, Exchange };
  Stage stage = Stage::Setup;
  std::string message;
  std::string cause;  // the transport's detail, when it has one
  // The server could not be reached or did not answer before a deadline:
  // another message to it now would wait the same way.
  bool server_silent = false;
};

// Whether messages can be sent with this account at all: a server name that
// can serve as a host and a TLS name, credentials without line breaks.
Status check_smtp_account(const SmtpAccount& account);

std::expected<void, SmtpFailure> send_mail(const SmtpAccount& account, const MailMessage& message);

}  // namespace fw
