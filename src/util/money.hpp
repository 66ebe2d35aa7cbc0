#pragma once
// Euro amounts. `Money` holds whole cents: sums and differences are exact, and
// rounding (half away from zero) happens only where a rate or a ratio is
// applied. REAL columns and JSON numbers keep their form: an amount is read
// from and written to them as euros.

#include <compare>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "util/result.hpp"
#include "util/texts.hpp"

namespace fw {

// The largest amount a command stores, in euros, either sign.
inline constexpr double kMaxAmountEuros = 1'000'000'000.0;

class Money {
 public:
  constexpr Money() = default;

  static constexpr Money from_cents(std::int64_t cents) {
    Money money;
    money.cents_ = cents;
    return money;
  }

  // An amount in euros to the nearest cent, a half cent judged on the decimal
  // digits the amount reads with (1.005 gives 1.01, -0.125 gives -0.13). None
  // when it is not finite or beyond kMaxAmountEuros.
  static std::optional<Money> from_euros(double euros);

  // The same without the stored range, for figures computed from amounts of
  // older files; beyond what a count of cents holds, the largest it holds.
  // 0 when not finite.
  static Money nearest(double euros);

  // The same for an amount a user typed: "Montant invalide : {valeur}." otherwise.
  static Result<Money> from_input(double euros);

  constexpr std::int64_t cents() const { return cents_; }
  // The double nearest the decimal amount, as REAL columns and JSON hold it.
  double euros() const { return static_cast<double>(cents_) / 100.0; }

  constexpr Money operator+(Money other) const { return from_cents(cents_ + other.cents_); }
  constexpr Money operator-(Money other) const { return from_cents(cents_ - other.cents_); }
  constexpr Money operator-() const { return from_cents(-cents_); }
  constexpr Money operator*(std::int64_t count) const { return from_cents(cents_ * count); }
  constexpr Money& operator+=(Money other) {
    cents_ += other.cents_;
    return *this;
  }
  constexpr Money& operator-=(Money other) {
    cents_ -= other.cents_;
    return *this;
  }
  constexpr auto operator<=>(const Money&) const = default;

  // A twelfth of the amount in euros, unrounded: the monthly share of a yearly
  // amount, rounded once where it is shown.
  double twelfth_euros() const { return static_cast<double>(cents_) / 1200.0; }

  // The amount times a rate or a ratio, rounded to the cent, halves away from zero.
  Money times(double ratio) const;

  // The amount times numerator / denominator in exact integer arithmetic,
  // rounded to the cent, halves away from zero. The denominator is not 0.
  Money scaled(std::int64_t numerator, std::int64_t denominator) const;

  constexpr bool is_zero() const { return cents_ == 0; }
  constexpr bool is_positive() const { return cents_ > 0; }
  constexpr bool is_negative() const { return cents_ < 0; }

  // "1234.50", "-0.05": two decimals with a point.
  std::string to_string() const;

 private:
  std::int64_t cents_ = 0;
};

// An amount whose column and JSON form is its whole number of cents, as the
// bank's transactions store and send it; in every other way a Money.
class AmountInCents : public Money {
 public:
  constexpr AmountInCents() = default;
  constexpr AmountInCents(Money money) : Money(money) {}
};

// An amount of a form as the user typed it, in euros. The command refuses it
// with invalid_amount_text after its own checks, so it is decoded as a number,
// not as Money (whose decoding error would name the argument instead).
using TypedEuros = double;

// Refuses the first amount a command would store that is not finite or beyond
// kMaxAmountEuros, with invalid_amount_text.
Status check_amounts(std::initializer_list<double> amounts);

// The amount rounded to the cent as a double, halves away from zero as the
// amount reads in decimal (1.005 gives 1.01, -0.125 gives -0.13). Never
// returns -0. Values too large to carry cents, and non-finite values, come back
// unchanged.
double round_cents(double amount);

// A percentage or a ratio to two decimals, rounded as round_cents rounds.
double round_percent(double percent);

// A month is settled when what remains due is zero or less, to the cent.
bool is_settled(double reste_a_charge);

// The value with exactly two decimals and a decimal comma ("1234,50", "-0,00");
// no grouping, no currency sign.
std::string format_amount_fr(double value);

}  // namespace fw
