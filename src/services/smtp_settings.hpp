#pragma once
// The SMTP settings as the sending code needs them: read from app_config with
// the same fallbacks as get_smtp_config, the password in clear.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/sqlite.hpp"

namespace fw {

struct SmtpSettings {
  std::string server;
  std::uint16_t port;
  std::string user;
  std::string password;  // in clear, decoded with the installation's key
  std::string from_label;
  std::string email_subject;
  std::string email_body;
};

// The caller holds the connection. `data_dir` is the application data folder,
// where the installation's key file lives; fails when the settings cannot be
// read or the key cannot be read or made.
Result<SmtpSettings> load_smtp_settings(Database& db, const std::filesystem::path& data_dir);

// The seven keys with the reading fallbacks, the password in its stored form.
// A key that is absent or not text counts as the empty text; a failed read is an error.
Result<SmtpSettings> read_stored_smtp_settings(Database& db);

// A stored port: an optional "+" then decimal digits up to 65535; else 465.
std::uint16_t parse_smtp_port(std::string_view text);

}  // namespace fw
