#pragma once
// The stored form of the SMTP password: "ENC:" then two lower-case hex digits
// per byte, each byte combined by exclusive or with the installation's key.
// The key is a 31-character text kept in smtp.key in the application data
// folder, outside the database.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

inline constexpr std::size_t kSmtpKeyLength = 31;
inline constexpr std::string_view kSmtpKeyFileName = "smtp.key";

// `key` must hold kSmtpKeyLength bytes. The empty password stores as "".
std::string encrypt_smtp_password(std::string_view password, std::string_view key);

// A value without the "ENC:" prefix is a password kept in clear and comes back
// unchanged; decoded bytes that are not UTF-8 give "".
std::string decrypt_smtp_password(std::string_view stored, std::string_view key);

// Whether a stored value is in the enciphered form.
bool is_encrypted_smtp_password(std::string_view stored);

// The installation's key, made at random (file mode 0600) when there is none yet.
Result<std::string> load_or_create_smtp_key(const std::filesystem::path& data_dir);

// The existing key; an error when the file is missing or damaged.
Result<std::string> load_smtp_key(const std::filesystem::path& data_dir);

}  // namespace fw
