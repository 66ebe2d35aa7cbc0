/*
 * Reads the SMTP settings from the configuration in one query and turns the stored texts into an
 * SmtpSettings. The stored form comes first, with its password untouched; load_smtp_settings
 * builds on it and deciphers the password when it carries the prefix. A failed read or a key that
 * cannot be loaded ends the call with an error.
 */
#include "services/smtp_settings.hpp"

#include <array>

#include "services/config_store.hpp"
#include "services/smtp_crypto.hpp"

namespace fw {

namespace {

constexpr std::uint16_t kDefaultPort = 465;

constexpr std::array<std::string_view, 7> kKeys = {"smtp_server",    "smtp_port",       "smtp_user",
                                                   "smtp_password",  "smtp_from_label", "smtp_email_subject",
                                                   "smtp_email_body"};

}  // namespace

// "+587" gives 587, while "", "+", "58a" and "-1" all fall back to 465.
std::uint16_t parse_smtp_port(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return kDefaultPort;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return kDefaultPort;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked at every digit so that a long text cannot overflow: "70000" stops here, and value
    // never exceeds 655359 before the test.
    if (value > 65535) return kDefaultPort;
  }
  return static_cast<std::uint16_t>(value);
}

Result<SmtpSettings> read_stored_smtp_settings(Database& db) {
  // One query for the seven keys.
  FW_TRY_ASSIGN(stored, get_config_values(db, kKeys));
  auto read = [&](std::string_view key) -> std::string {
    const auto found = stored.find(key);
    return found == stored.end() ? std::string() : found->second;
  };
  SmtpSettings settings{};
  settings.server = read("smtp_server");
  // The temporary text outlives the call, and an absent key arrives as "", hence port 465.
  settings.port = parse_smtp_port(read("smtp_port"));
  settings.user = read("smtp_user");
  settings.password = read("smtp_password");
  settings.from_label = read("smtp_from_label");
  settings.email_subject = read("smtp_email_subject");
  settings.email_body = read("smtp_email_body");
  return settings;
}

Result<SmtpSettings> load_smtp_settings(Database& db, const std::filesystem::path& data_dir) {
  FW_TRY_ASSIGN(settings, read_stored_smtp_settings(db));
  // Only an enciphered password needs the key; one kept in clear is used as it is.
  if (is_encrypted_smtp_password(settings.password)) {
    FW_TRY_ASSIGN(key, load_smtp_key(data_dir));
    settings.password = decrypt_smtp_password(settings.password, key);
  }
  return settings;
}

}  // namespace fw
