/*
 * Turns an expiry text into flags by counting days from today; unreadable text gives the same
 * empty flags as no date.
 */
#include "services/document_expiry.hpp"

#include "util/dates.hpp"

namespace fw {

std::optional<std::chrono::year_month_day> read_expiry_day(std::string_view text) {
  if (text.size() != 10) return std::nullopt;
  return parse_day(text, 4, 4);
}

ExpiryFlags expiry_flags(const std::optional<std::string>& expiration_date, std::chrono::year_month_day today) {
  if (!expiration_date) return {};
  const auto day = read_expiry_day(*expiration_date);
  if (!day) return {};
  const std::int64_t days = (std::chrono::sys_days(*day) - std::chrono::sys_days(today)).count();
  // Yesterday gives -1 and expired, today 0 and soon, 31 days ahead neither.
  return {.is_expired = days < 0, .expires_soon = days >= 0 && days <= kExpiresSoonDays, .days_until_expiration = days};
}

}  // namespace fw
