/*
 * Converts the SMTP password to and from its stored form and keeps the key file this needs. The
 * stored form is "ENC:" followed by hex digits, each byte being the password's byte XORed with the
 * key repeated along it. The key is read by read_key_file, which tells an absent file from an
 * unusable one; only an absent one leads to a new key.
 */
#include "services/smtp_crypto.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <optional>

#include "services/texts/smtp.hpp"
#include "util/safe_files.hpp"
#include "util/secrets.hpp"
#include "util/text.hpp"

namespace fw {

namespace {

constexpr std::string_view kEncryptedPrefix = "ENC:";
constexpr std::string_view kKeyAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// Both letter cases are read, though encrypt_smtp_password writes lower case.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte a chunk of the stored form stands for: one or two hex digits, or
// "+" and one hex digit.
std::optional<unsigned char> chunk_value(std::string_view chunk) {
  // The caller passes one or two characters. "f" gives 15, "+A" gives 10, "3g" gives nothing.
  if (chunk.size() == 1) {
    const int d = hex_digit(chunk[0]);
    if (d < 0) return std::nullopt;
    return static_cast<unsigned char>(d);
  }
  if (chunk[0] == '+') {
    const int d = hex_digit(chunk[1]);
    if (d < 0) return std::nullopt;
    return static_cast<unsigned char>(d);
  }
  const int high = hex_digit(chunk[0]);
  const int low = hex_digit(chunk[1]);
  if (high < 0 || low < 0) return std::nullopt;
  return static_cast<unsigned char>(high * 16 + low);
}

// The length is exact and spaces and control characters are refused, so a key file ending with a
// line break is invalid.
bool is_valid_key(std::string_view key) {
  if (key.size() != kSmtpKeyLength) return false;
  for (char c : key) {
    if (c < 0x21 || c > 0x7E) return false;
  }
  return true;
}

// The key file's text; none when the file does not exist.
Result<std::optional<std::string>> read_key_file(const std::filesystem::path& path) {
  // With O_NOFOLLOW a symbolic link is an error other than ENOENT, so it is reported and not taken
  // for a missing key.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return std::optional<std::string>{};
    return fail(smtp_key_unreadable_text(path.string(), errno_text(errno)));
  }
  struct stat info {};
  // A directory can be opened for reading, hence the check, made on the descriptor so that it
  // concerns the file actually opened.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    return fail(smtp_key_invalid_text(path.string()));
  }
  if ((info.st_mode & 077) != 0) (void)::fchmod(fd, 0600);
  // One byte more than a key, to see a file that is too long.
  std::array<char, kSmtpKeyLength + 1> buffer{};
  std::size_t size = 0;
  ssize_t n = 0;
  // read may return less than asked, so it is repeated until the end, an error or a full buffer. A
  // full buffer means a text too long, which is_valid_key refuses.
  while (size < buffer.size() && (n = ::read(fd, buffer.data() + size, buffer.size() - size)) > 0) {
    size += static_cast<std::size_t>(n);
  }
  ::close(fd);
  const std::string_view text(buffer.data(), size);
  if (n < 0 || !is_valid_key(text)) return fail(smtp_key_invalid_text(path.string()));
  // The first in_place builds the result's value, the second the string inside the optional.
  return Result<std::optional<std::string>>(std::in_place, std::in_place, text);
}

}  // namespace

std::string encrypt_smtp_password(std::string_view password, std::string_view key) {
  // Without a key nothing is stored rather than the password in clear.
  if (password.empty() || key.empty()) return {};
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(kEncryptedPrefix);
  out.reserve(kEncryptedPrefix.size() + password.size() * 2);
  for (std::size_t i = 0; i < password.size(); ++i) {
    // Password "a" (0x61) with key "k" (0x6b) gives 0x0a, stored as "ENC:0a".
    const auto byte = static_cast<unsigned char>(password[i] ^ key[i % key.size()]);
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0F];
  }
  return out;
}

bool is_encrypted_smtp_password(std::string_view stored) { return stored.starts_with(kEncryptedPrefix); }

std::string decrypt_smtp_password(std::string_view stored, std::string_view key) {
  // A value without the prefix is returned as it stands, as is any value when the key is empty.
  if (!is_encrypted_smtp_password(stored) || key.empty()) return std::string(stored);
  const std::string_view digits = stored.substr(kEncryptedPrefix.size());
  std::string out;
  // Every chunk keeps its key position, including one that yields no byte.
  for (std::size_t k = 0; k * 2 < digits.size(); ++k) {
    const auto value = chunk_value(digits.substr(k * 2, 2));
    if (!value) continue;
    out += static_cast<char>(*value ^ static_cast<unsigned char>(key[k % key.size()]));
  }
  // Another key can give bytes that are not UTF-8; the answer is then an empty password.
  if (!is_valid_utf8(out)) return {};
  return out;
}

Result<std::string> load_smtp_key(const std::filesystem::path& data_dir) {
  const auto path = data_dir / kSmtpKeyFileName;
  FW_TRY_ASSIGN(key, read_key_file(path));
  if (!key) return fail(smtp_key_missing_text(path.string()));
  return std::move(*key);
}

// The key is written and synced under a temporary name before it is linked, so other processes do
// not see a partial key.
Result<std::string> load_or_create_smtp_key(const std::filesystem::path& data_dir) {
  const auto path = data_dir / kSmtpKeyFileName;
  FW_TRY_ASSIGN(existing, read_key_file(path));
  if (existing) return std::move(*existing);

  FW_TRY_ASSIGN(key, random_text(kKeyAlphabet, kSmtpKeyLength));
  FW_TRY_ASSIGN(suffix, random_hex(12));
  const auto temp = data_dir / ("." + std::string(kSmtpKeyFileName) + "." + suffix + ".tmp");
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(smtp_key_create_failed_text(errno_text(errno)));
  (void)::fchmod(fd, 0600);
  auto written = write_all(fd, key);
  // Synced before the link, so that the final name does not appear ahead of its contents.
  if (written && ::fsync(fd) != 0) written = fail(errno_text(errno));
  ::close(fd);
  if (!written) {
    ::unlink(temp.c_str());
    return fail(smtp_key_create_failed_text(written.error()));
  }
  // Never replaces a key that another process has just put in place.
  auto linked = link_new_file(temp, path);
  if (!linked) return fail(smtp_key_create_failed_text(linked.error()));
  // Another process was first: its key is returned and this one dropped, so that both use the same
  // key.
  if (!*linked) return load_smtp_key(data_dir);
  return key;
}

}  // namespace fw
