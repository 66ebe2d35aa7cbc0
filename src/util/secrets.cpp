#include "util/secrets.hpp"

#include <sys/random.h>

#include <array>
#include <cerrno>

#include "util/safe_files.hpp"

namespace fw {

Result<std::string> random_text(std::string_view alphabet, std::size_t length) {
  if (alphabet.size() < 2 || alphabet.size() > 256) return fail("alphabet of " + std::to_string(alphabet.size()));
  // Bytes at or above the largest multiple of the alphabet's size are drawn
  // again, so that every character is equally likely.
  const std::size_t limit = 256 - 256 % alphabet.size();
  std::string out;
  out.reserve(length);
  while (out.size() < length) {
    std::array<unsigned char, 64> bytes{};
    const ssize_t got = ::getrandom(bytes.data(), bytes.size(), 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return fail(errno_text(errno));
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(got) && out.size() < length; ++i) {
      if (bytes[i] < limit) out += alphabet[bytes[i] % alphabet.size()];
    }
  }
  return out;
}

bool same_secret(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  unsigned char diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

}  // namespace fw
