#pragma once
// How near a document's expiry is: whole days between local calendar dates.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace fw {

// A document expiring within this many days (today included) expires soon.
inline constexpr std::int64_t kExpiresSoonDays = 30;

// The flag fields of every document record that has an expiry date.
struct ExpiryFlags {
  bool is_expired = false;
  bool expires_soon = false;
  std::optional<std::int64_t> days_until_expiration;
};

// A "YYYY-MM-DD" text naming a real day; anything else gives nothing.
std::optional<std::chrono::year_month_day> read_expiry_day(std::string_view text);

// The flags of an expiry text against `today`: no date, no flags and no days.
ExpiryFlags expiry_flags(const std::optional<std::string>& expiration_date, std::chrono::year_month_day today);

// Sets the flags of a document record from its own expiry text.
template <class Document>
void set_expiry_flags(Document& document, std::chrono::year_month_day today) {
  static_cast<ExpiryFlags&>(document) = expiry_flags(document.expiration_date, today);
}

}  // namespace fw
