// Money: exact sums in cents, rounding only where a rate or a ratio is applied,
// amounts read back from REAL columns and JSON numbers, and the stored range.

#include "util/money.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "util/json.hpp"
#include "util/sqlite.hpp"

namespace fw::test {
namespace {

// Pins down how Money turns doubles into whole cents and back, through arithmetic, SQLite columns
// and JSON. Amounts are added and compared as integers, so rounding happens only when a double
// comes in or a ratio is applied, and halves go away from zero. Expected values are given in cents
// wherever a comparison in euros could hide an error. AmountInCents is tested apart, because it is
// stored and written as the integer itself.
Money cents(std::int64_t value) { return Money::from_cents(value); }

TEST(MoneyCases, SumsOfManyDimesAreExact) {
  const Money dime = *Money::from_euros(0.1);
  Money sum;
  double naive = 0;
  // Adding 0.1 a thousand times in doubles drifts away from 100, while the same sum in cents is
  // exactly 10000.
  for (int i = 0; i < 1000; ++i) {
    sum += dime;
    naive += 0.1;
  }
  EXPECT_NE(naive, 100.0);  // what a double sum gives
  EXPECT_EQ(sum, cents(10000));
  EXPECT_EQ(sum.euros(), 100.0);
  EXPECT_EQ(dime * 1000, sum);
  EXPECT_EQ(*Money::from_euros(0.1) + *Money::from_euros(0.2), *Money::from_euros(0.3));
  EXPECT_EQ((*Money::from_euros(0.1) + *Money::from_euros(0.2)).euros(), 0.3);

  Money balance = cents(10000);
  // Taking the thousand dimes away again must end on exactly zero, with no remainder.
  for (int i = 0; i < 1000; ++i) balance -= dime;
  EXPECT_TRUE(balance.is_zero());
}

TEST(MoneyCases, NegativeAmounts) {
  struct Case {
    double euros;
    std::int64_t want_cents;
    const char* text;
  };
  // Halves round away from zero: -0.005 becomes -1 cent, -0.004 becomes 0. The double nearest
  // -1.005 is slightly smaller in size than 1.005, so reaching -101 takes rounding by the decimal
  // value and not by the raw product with 100.
  for (const auto& c : std::initializer_list<Case>{
           {-12.5, -1250, "-12.50"},
           {-0.05, -5, "-0.05"},
           {-0.005, -1, "-0.01"},
           {-0.004, 0, "0.00"},
           {-0.0, 0, "0.00"},
           {-1.005, -101, "-1.01"},
           {-99.995, -10000, "-100.00"},
           {-1e9, -100'000'000'000, "-1000000000.00"},
       }) {
    SCOPED_TRACE(c.euros);
    const auto money = Money::from_euros(c.euros);
    ASSERT_TRUE(money);
    EXPECT_EQ(money->cents(), c.want_cents);
    EXPECT_EQ(money->to_string(), c.text);
    // An amount that rounds to nothing must come back as plain 0, since a negative zero would be
    // printed with a minus sign.
    EXPECT_FALSE(std::signbit(money->euros()) && money->euros() == 0) << "negative zero";
  }
  EXPECT_EQ(cents(-250) + cents(100), cents(-150));
  EXPECT_EQ(-cents(250), cents(-250));
  EXPECT_EQ(cents(-250) * 3, cents(-750));
  EXPECT_TRUE(cents(-1).is_negative());
  EXPECT_LT(cents(-1), cents(0));
}

TEST(MoneyCases, RatiosRoundHalfAwayFromZero) {
  struct Case {
    std::int64_t amount;
    double ratio;
    std::int64_t want;
  };
  // 100 x 0.125 is 12.5 cents and gives 13; with -100 it gives -13, so the sign does not change
  // the size of the result. 200 / 3 is 66.67 and gives 67.
  for (const auto& c : std::initializer_list<Case>{
           {1, 0.5, 1},
           {-1, 0.5, -1},
           {3, 0.5, 2},
           {-3, 0.5, -2},
           {100, 0.125, 13},
           {-100, 0.125, -13},
           {100, 1.0 / 3.0, 33},
           {200, 1.0 / 3.0, 67},
           {65000, 1.035, 67275},  // a rent revised by 3.5 %
           {12345, 0.0, 0},
           {-12345, -1.0, 12345},
           {99, 0.015, 1},  // 1.485 cents
           {70, 0.05, 4},   // 3.5 cents, read as the decimal product
           {-70, 0.05, -4},
       }) {
    SCOPED_TRACE(testing::Message() << c.amount << " x " << c.ratio);
    EXPECT_EQ(cents(c.amount).times(c.ratio).cents(), c.want);
  }

  struct Scaled {
    std::int64_t amount, numerator, denominator, want;
  };
  // The fraction is applied to the integer amount: 65000 x 15 / 31 is 31451.6 and gives 31452. A
  // minus sign may stand on any of the three numbers, including the denominator, and 5 x 1 / -2 =
  // -2.5 rounds to -3. The largest product here, 100,000,000,000 x 31, still fits in 64 bits.
  for (const auto& c : std::initializer_list<Scaled>{
           {1000, 1, 3, 333},
           {1000, 2, 3, 667},
           {5, 1, 2, 3},
           {-5, 1, 2, -3},
           {5, -1, 2, -3},
           {5, 1, -2, -3},
           {-5, -1, -2, -3},
           {4, 1, 2, 2},
           {1, 1, 3, 0},
           {-1, 1, 3, 0},
           {100'000'000'000, 31, 30, 103'333'333'333},  // no overflow on the largest amounts
           {65000, 15, 31, 31452},                      // half a month, prorated by days
       }) {
    SCOPED_TRACE(testing::Message() << c.amount << " x " << c.numerator << "/" << c.denominator);
    EXPECT_EQ(cents(c.amount).scaled(c.numerator, c.denominator).cents(), c.want);
  }
}

TEST(MoneyCases, ValuesWrittenByOlderVersionsReadToTheNearestCent) {
  auto db = Database::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(db->exec("CREATE TABLE t (k INTEGER PRIMARY KEY, montant REAL)"));
  struct Case {
    double stored;
    std::int64_t want_cents;
  };
  // Sums such as 0.1 + 0.2 carry a tiny excess that must disappear, giving 30. The double for
  // 2.675 lies just below it, yet reads as 268, the rounding of the decimal number.
  const std::initializer_list<Case> cases{
      {12.345, 1235},
      {0.1 + 0.2, 30},
      {550.0000000000001, 55000},
      {549.9999999999999, 55000},
      {1234.5649999, 123456},
      {-12.345, -1235},
      {2.675, 268},
      {650, 65000},
      {1e-12, 0},
      {999999999.994, 99999999999},
  };
  std::int64_t key = 0;
  // Keys count up from 1 in the order of the cases, so ORDER BY k lets the loop below walk rows
  // and cases side by side.
  for (const auto& c : cases) ASSERT_TRUE(db->exec("INSERT INTO t VALUES (?1, ?2)", ++key, c.stored));
  ASSERT_TRUE(db->exec("INSERT INTO t VALUES (?1, 7)", ++key));  // an INTEGER in a REAL column
  auto read = db->query_all<Money>("SELECT montant FROM t ORDER BY k");
  ASSERT_TRUE(read) << read.error();
  // Checked before the loop, which indexes the rows without any further test.
  ASSERT_EQ(read->size(), cases.size() + 1);
  std::size_t i = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ((*read)[i++].cents(), c.want_cents);
  }
  EXPECT_EQ(read->back(), cents(700));

  // Written back as euros: the REAL holds the double nearest the decimal amount.
  ASSERT_TRUE(db->exec("UPDATE t SET montant = ?1 WHERE k = 2", (*read)[1]));
  auto back = db->query_one<double>("SELECT montant FROM t WHERE k = 2");
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, 0.3);

  // NULL, text and values out of range are errors, never 0.
  ASSERT_TRUE(db->exec("INSERT INTO t VALUES (100, NULL), (101, 'douze'), (102, 1e308)"));
  EXPECT_FALSE(db->query_one<Money>("SELECT montant FROM t WHERE k = 100"));
  EXPECT_FALSE(db->query_one<Money>("SELECT montant FROM t WHERE k = 101"));
  auto huge = db->query_one<Money>("SELECT montant FROM t WHERE k = 102");
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), "Montant invalide : 1e+308.");
  // Asked for as an optional, the same NULL row is a successful read without a value; asked for as
  // plain Money, it is an error.
  auto none = db->query_one<std::optional<Money>>("SELECT montant FROM t WHERE k = 100");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

// Amounts are JSON numbers in euros without padding: 10 cents is 0.1, not 0.10, while zero keeps
// its decimal as 0.0. Reading rounds to the cent, and a JSON string is refused even if it holds
// digits.
TEST(MoneyCases, JsonNumbersKeepTheirForm) {
  EXPECT_EQ(dump_compact(to_json_value(cents(10))), "0.1");
  EXPECT_EQ(dump_compact(to_json_value(cents(0))), "0.0");
  EXPECT_EQ(dump_compact(to_json_value(cents(-123456))), "-1234.56");
  EXPECT_EQ(dump_compact(to_json_value(std::optional<Money>{})), "null");
  auto read = from_json_value<Money>(Json::parse("12.345"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->cents(), 1235);
  auto huge = from_json_value<Money>(Json::parse("1e308"));
  ASSERT_FALSE(huge);
  EXPECT_EQ(huge.error(), "Montant invalide : 1e+308.");
  EXPECT_FALSE(from_json_value<Money>(Json("12")));
}

// The bank's amounts keep their INTEGER column and their JSON integer of cents:
// written as euros they would be a hundred times too small.
TEST(MoneyCases, AmountsKeptInCentsStayWholeCentsInRowsAndJson) {
  auto db = Database::open(":memory:", SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  ASSERT_TRUE(db) << db.error();
  ASSERT_TRUE(db->exec("CREATE TABLE t (k INTEGER PRIMARY KEY, amount_cents INTEGER)"));
  const AmountInCents debit = cents(-4250);
  ASSERT_TRUE(db->exec("INSERT INTO t VALUES (1, ?1)", debit));
  // typeof shows how SQLite stored the value, so a debit written as a real number would fail even
  // if it were equal.
  EXPECT_EQ(db->query_one<std::string>("SELECT typeof(amount_cents) || ' ' || amount_cents FROM t"), "integer -4250");
  auto read = db->query_one<AmountInCents>("SELECT amount_cents FROM t");
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, debit);
  // An INTEGER column keeps 12.5 as a real and x as text, since neither converts to a whole number
  // without loss. Reading must then fail instead of rounding or giving 0.
  ASSERT_TRUE(db->exec("INSERT INTO t VALUES (2, 12.5), (3, 'x')"));
  EXPECT_FALSE(db->query_one<AmountInCents>("SELECT amount_cents FROM t WHERE k = 2"));
  EXPECT_FALSE(db->query_one<AmountInCents>("SELECT amount_cents FROM t WHERE k = 3"));

  EXPECT_EQ(dump_compact(to_json_value(debit)), "-4250");
  std::string written;
  // The direct writer must give the same integer text as the tree form above.
  write_json(written, debit);
  EXPECT_EQ(written, "-4250");
  auto parsed = from_json_value<AmountInCents>(Json::parse("-4250"));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, debit);
  // A fraction is refused here, where Money would round it to the cent.
  EXPECT_FALSE(from_json_value<AmountInCents>(Json::parse("-42.5")));
}

TEST(MoneyCases, AmountsOutsideTheRangeAreRefused) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    double euros;
    std::optional<std::int64_t> want_cents;
  };
  // The limit of one billion euros is included on both sides, and one cent beyond it is refused.
  // The smallest positive double is within range and rounds to 0.
  for (const auto& c : std::initializer_list<Case>{
           {1e308, std::nullopt},
           {-1e308, std::nullopt},
           {kNaN, std::nullopt},
           {kInf, std::nullopt},
           {-kInf, std::nullopt},
           {1e9, 100'000'000'000},
           {-1e9, -100'000'000'000},
           {1e9 + 0.01, std::nullopt},
           {-1e9 - 0.01, std::nullopt},
           {999'999'999.99, 99'999'999'999},
           {std::numeric_limits<double>::denorm_min(), 0},
       }) {
    SCOPED_TRACE(c.euros);
    const auto money = Money::from_euros(c.euros);
    ASSERT_EQ(money.has_value(), c.want_cents.has_value());
    if (money) {
      EXPECT_EQ(money->cents(), *c.want_cents);
    }
  }
  // from_input gives the refusal as a text that repeats the value received, including nan and
  // -inf, and accepts ordinary amounts as from_euros does.
  EXPECT_EQ(Money::from_input(1e308).error(), "Montant invalide : 1e+308.");
  EXPECT_EQ(Money::from_input(kNaN).error(), "Montant invalide : nan.");
  EXPECT_EQ(Money::from_input(-kInf).error(), "Montant invalide : -inf.");
  EXPECT_EQ(Money::from_input(1000000000.5).error(), "Montant invalide : 1000000000.5.");
  EXPECT_EQ(Money::from_input(12.5)->cents(), 1250);
}

}  // namespace
}  // namespace fw::test
