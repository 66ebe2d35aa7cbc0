#include "util/money.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace fw {

namespace {

// Beyond this many cents a double no longer holds every cent exactly.
constexpr double kLargestCents = 9.0e15;

// Rounds by the shortest decimal text that reads back as the same double, so a
// half cent is judged on the digits the amount was written with.
double round_cents_decimal(double amount) {
  char buffer[400];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, std::abs(amount), std::chars_format::fixed);
  if (written.ec != std::errc()) return amount;
  std::string digits(buffer, written.ptr);
  const auto point = digits.find('.');
  if (point == std::string::npos) return amount;

  const bool round_up = digits.size() > point + 3 && digits[point + 3] >= '5';
  std::string kept = digits.substr(0, point) + digits.substr(point + 1, 2);
  kept.append(point + 3 - std::min(digits.size(), point + 3), '0');
  if (round_up) {
    std::size_t i = kept.size();
    while (i > 0 && kept[i - 1] == '9') kept[--i] = '0';
    if (i == 0)
      kept.insert(kept.begin(), '1');
    else
      ++kept[i - 1];
  }
  double cents = 0;
  std::from_chars(kept.data(), kept.data() + kept.size(), cents);
  const double rounded = cents / 100.0;
  return amount < 0 ? -rounded : rounded;
}

}  // namespace

double round_cents(double amount) {
  if (!std::isfinite(amount)) return amount;
  const double scaled = amount * 100.0;
  if (std::abs(scaled) >= kLargestCents) return amount;
  const double fraction = std::abs(scaled - std::trunc(scaled));
  // Near a half cent, decide on the decimal digits; elsewhere an integer count
  // of cents divided by 100 is the double nearest that decimal.
  const double rounded = std::abs(fraction - 0.5) < 1e-6 ? round_cents_decimal(amount) : std::round(scaled) / 100.0;
  return rounded == 0 ? 0.0 : rounded;
}

double round_percent(double percent) { return round_cents(percent); }

bool is_settled(double reste_a_charge) { return round_cents(reste_a_charge) <= 0; }

std::optional<Money> Money::from_euros(double euros) {
  if (!std::isfinite(euros) || std::abs(euros) > kMaxAmountEuros) return std::nullopt;
  return from_cents(std::llround(round_cents(euros) * 100.0));
}

Money Money::nearest(double euros) {
  if (!std::isfinite(euros)) return {};
  // 9.2e16 euros is about the largest count of cents an int64 holds.
  constexpr double kLargestEuros = 9.2e16;
  if (std::abs(euros) >= kLargestEuros)
    return from_cents(euros < 0 ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max());
  return from_cents(std::llround(round_cents(euros) * 100.0));
}

Result<Money> Money::from_input(double euros) {
  auto money = from_euros(euros);
  if (!money) return fail(invalid_amount_text(euros));
  return *money;
}

Money Money::times(double ratio) const {
  const double product = static_cast<double>(cents_) * ratio;
  if (!std::isfinite(product)) return *this;
  // Rounded as the decimal product reads, so 0.5 of 0.01 € gives 0.01 €.
  return from_cents(std::llround(round_cents(product / 100.0) * 100.0));
}

Money Money::scaled(std::int64_t numerator, std::int64_t denominator) const {
  __int128 product = static_cast<__int128>(cents_) * numerator;
  if (denominator < 0) {
    product = -product;
    denominator = -denominator;
  }
  const __int128 quotient = product / denominator;
  const __int128 remainder = product % denominator;
  __int128 rounded = quotient;
  if (remainder * 2 >= denominator)
    ++rounded;
  else if (-remainder * 2 >= denominator)
    --rounded;
  return from_cents(static_cast<std::int64_t>(rounded));
}

std::string Money::to_string() const {
  const std::uint64_t magnitude =
      cents_ < 0 ? 0 - static_cast<std::uint64_t>(cents_) : static_cast<std::uint64_t>(cents_);
  return fmt::format("{}{}.{:02}", cents_ < 0 ? "-" : "", magnitude / 100, magnitude % 100);
}

Status check_amounts(std::initializer_list<double> amounts) {
  for (double euros : amounts) FW_TRY(Money::from_input(euros));
  return {};
}

std::string format_amount_fr(double value) {
  std::string text = fmt::format("{:.2f}", value);
  for (char& c : text) {
    if (c == '.') c = ',';
  }
  return text;
}

}  // namespace fw
