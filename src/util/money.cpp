#include "util/money.hpp"

#include <charconv>
#include <cmath>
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
  double rounded;
  if (std::abs(fraction - 0.5) < 1e-6) {
    rounded = round_cents_decimal(amount);  // near a half cent: decide on the decimal digits
  } else {
    // An integer count of cents divided by 100 is the double nearest that decimal.
    rounded = std::round(scaled) / 100.0;
  }
  return rounded == 0 ? 0.0 : rounded;
}

bool is_settled(double reste_a_charge) { return round_cents(reste_a_charge) <= 0; }

}  // namespace fw
