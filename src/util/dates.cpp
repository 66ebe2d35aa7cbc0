/*
 * Turns moments into local date text and checks or builds the day, month and year texts. Today's
 * date takes the same path as other text: it is formatted first, then read back by the day parser.
 * The parser and both validators share one ASCII digit test, so signs and spaces are refused.
 */
#include "util/dates.hpp"

#include <fmt/format.h>

#include <ctime>
#include <string>

#include "util/texts.hpp"

namespace fw {

std::string format_local(std::chrono::system_clock::time_point when, const char* format) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  char buffer[64];
  // strftime returns 0 when the text does not fit in the buffer, which gives an empty string.
  const std::size_t length = std::strftime(buffer, sizeof buffer, format, &local);
  return std::string(buffer, length);
}

std::chrono::year_month_day local_calendar_today() {
  // The local date text always reads back as a day.
  return parse_day(local_today(), 4, 4).value_or(std::chrono::year_month_day{});
}

namespace {

// True for an empty text too, so callers check the length themselves.
bool is_digits(std::string_view text) {
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Digits only, at least `min` and at most `max` (at most 9) of them.
std::optional<int> read_number(std::string_view text, std::size_t min, std::size_t max) {
  if (text.size() < min || text.size() > max || !is_digits(text)) return std::nullopt;
  int value = 0;
  // Nine digits at most keep the value within a 32-bit int.
  for (char c : text) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

std::optional<std::chrono::year_month_day> parse_day(std::string_view text, std::size_t min_year_digits,
                                                     std::size_t max_year_digits) {
  const auto first = text.find('-');
  if (first == std::string_view::npos) return std::nullopt;
  const auto second = text.find('-', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  const auto year = read_number(text.substr(0, first), min_year_digits, max_year_digits);
  const auto month = read_number(text.substr(first + 1, second - first - 1), 1, 2);
  // A third dash would land in this part and fail the digit test.
  const auto day = read_number(text.substr(second + 1), 1, 2);
  if (!year || !month || !day) return std::nullopt;
  const std::chrono::year_month_day date{std::chrono::year(*year), std::chrono::month(static_cast<unsigned>(*month)),
                                         std::chrono::day(static_cast<unsigned>(*day))};
  // Refuses days the calendar lacks, such as 2023-02-29 or month 0.
  if (!date.ok()) return std::nullopt;
  return date;
}

Status validate_mois(std::string_view mois) {
  // The length test comes first, so the fixed positions after it exist.
  const bool ok = mois.size() == 7 && is_digits(mois.substr(0, 4)) && mois[4] == '-' && is_digits(mois.substr(5, 2)) &&
                  mois.substr(5, 2) >= "01" && mois.substr(5, 2) <= "12";
  if (!ok) return fail(invalid_month_text(mois));
  return {};
}

std::string month_key(int first_year, int offset) {
  // Months counted from year 0: 2024 with offset 14 gives 24302, hence year 2025, remainder 2,
  // "2025-03".
  const int months = first_year * 12 + offset;
  return fmt::format("{:04}-{:02}", months / 12, months % 12 + 1);
}

Status validate_annee(std::string_view annee) {
  if (annee.size() != 4 || !is_digits(annee)) {
    return fail(invalid_year_text(annee));
  }
  return {};
}

}  // namespace fw
