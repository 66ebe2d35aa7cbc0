#pragma once
// The SMTP settings through which receipts and reminders are sent.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "services/app_state.hpp"
#include "services/texts/smtp.hpp"
#include "util/record.hpp"

namespace fw {

// The settings as the page sends them; an empty password keeps the stored one.
struct SmtpConfig {
  std::string server;
  std::uint16_t port = 465;
  std::string user;
  std::string password;
  std::string from_label;
  std::string email_subject;
  std::string email_body;
};
FW_RECORD(SmtpConfig, server, port, user, password, from_label, email_subject, email_body)

// The settings as the page reads them: the password never leaves the back
// end (always ""); `password_set` tells whether one is stored.
struct SmtpConfigView : SmtpConfig {
  bool password_set = false;
};
FW_RECORD(SmtpConfigView, server, port, user, password, from_label, email_subject, email_body, password_set)

Result<SmtpConfigView> get_smtp_config(AppState& state);

// Stores the settings. An empty password keeps the stored one, unless
// `clear_password` asks for it to be cleared (then no password may be typed).
Result<void> save_smtp_config(AppState& state, SmtpConfig config, std::optional<bool> clear_password);

}  // namespace fw
