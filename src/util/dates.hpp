#pragma once
// Local dates and times as the stored texts use them.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"

namespace fw {

// Formats a moment in the local time zone with strftime codes.
std::string format_local(std::chrono::system_clock::time_point when, const char* format);

inline std::string local_today() { return format_local(std::chrono::system_clock::now(), "%Y-%m-%d"); }

// Today's date on the local calendar.
std::chrono::year_month_day local_calendar_today();

// A whole year-month-day text with dashes naming a real day: a year of
// `min_year_digits` to `max_year_digits` digits, a month and a day of one or
// two digits, nothing else.
std::optional<std::chrono::year_month_day> parse_day(std::string_view text, std::size_t min_year_digits,
                                                     std::size_t max_year_digits);

// A month key is exactly "YYYY-MM" with a month 01 to 12, so that months
// compare as text in calendar order. Else "Mois invalide : … (format attendu AAAA-MM)."
Status validate_mois(std::string_view mois);

// A year is exactly four digits. Else "Année invalide : … (format attendu AAAA)."
Status validate_annee(std::string_view annee);

// The month key "YYYY-MM" `offset` months (0 or more) after January of `first_year`.
std::string month_key(int first_year, int offset);

}  // namespace fw
