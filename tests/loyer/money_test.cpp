// Cent rounding: halves away from zero on the amount's decimal digits.

#include "util/money.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace fw::test {
namespace {

// The amounts are ones whose binary value sits just off the decimal one. 1.005 is stored slightly
// below itself, so multiplying by 100 and rounding would give 1.00, while its decimal digits give
// 1.01.
TEST(MoneyTest, RoundsToTheCentHalfAwayFromZero) {
  struct Case {
    double amount, want;
  };
  for (const auto& c : std::initializer_list<Case>{
           {1.005, 1.01},
           {2.675, 2.68},
           {0.125, 0.13},
           {-0.125, -0.13},
           {-1.005, -1.01},
           {0.124999, 0.12},
           {0.1 + 0.2, 0.3},
           {550.0000000000001, 550},
           {1e-9, 0},
           {-0.004, 0},
           {-0.005, -0.01},
           {99.995, 100},
           {-99.995, -100},
           {12.34, 12.34},
           {1234567.895, 1234567.9},
           {0, 0},
           {1e14 + 0.25, 1e14 + 0.25},
       }) {
    SCOPED_TRACE(c.amount);
    const double got = round_cents(c.amount);
    EXPECT_EQ(got, c.want);
    // EXPECT_EQ takes -0.0 and 0 as equal, so the sign bit is checked apart: -0.004 must come back
    // as plain zero.
    EXPECT_FALSE(std::signbit(got) && got == 0) << "negative zero";
  }
  EXPECT_TRUE(std::isnan(round_cents(std::numeric_limits<double>::quiet_NaN())));
  EXPECT_EQ(round_cents(std::numeric_limits<double>::infinity()), std::numeric_limits<double>::infinity());
}

TEST(MoneyTest, AMonthIsSettledWhenNothingRemainsToTheCent) {
  EXPECT_TRUE(is_settled(0));
  EXPECT_TRUE(is_settled(0.004));
  EXPECT_TRUE(is_settled(-120));
  // The subtraction leaves about 1e-13, floating-point noise far below half a cent.
  EXPECT_TRUE(is_settled(550.0 - 549.9999999999999));
  EXPECT_FALSE(is_settled(0.005));
  EXPECT_FALSE(is_settled(0.01));
}

}  // namespace
}  // namespace fw::test
