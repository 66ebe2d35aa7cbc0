// Records written straight to JSON text read exactly as the tree form writes
// them: strings with every escape and broken UTF-8, numbers, nulls, nesting.

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "util/json.hpp"

namespace fw {
namespace {

// Compares two ways of writing JSON: to_json_text writes the value directly, while tree_text
// builds a Json tree and dumps it. The tree's text is the reference, so most cases spell out no
// expected text, and a change that altered both ways alike would pass. The two record types nest
// one in the other to cover lists, optional values and free-form JSON.
struct Inner {
  std::string label;
  Money amount;
};
FW_RECORD(Inner, label, amount)

struct Outer {
  std::int64_t id = 0;
  std::optional<std::string> name;
  double ratio = 0;
  bool active = false;
  std::vector<Inner> lines;
  std::optional<Inner> first;
  Json extra;
};
FW_RECORD(Outer, id, name, ratio, active, lines, first, extra)

std::string tree_text(const auto& value) { return dump_compact(to_json_value(value)); }

TEST(JsonWriter, StringsReadAsTheTreeWritesThem) {
  // The string with a NUL is built with its length, 12, because a plain literal would end at the
  // NUL and leave only its first four characters.
  const std::vector<std::string> texts = {
      "",
      "plain",
      "Résidence « Les Tilleuls » — 3ᵉ étage",
      "quote \" backslash \\ slash /",
      std::string("nul \0 inside", 12),
      "\b\f\n\r\t\x01\x1f\x7f",
      "€ 𝄞 \u202f",
      "caf\xe9",            // Latin-1 byte
      "\xc3\x28 after",     // bad continuation
      "\xe2\x82",           // cut at the end
      "\xed\xa0\x80",       // a surrogate
      "\xc0\xaf overlong",  // an overlong form
      "\xf4\x90\x80\x80",   // past U+10FFFF
      "\xff\xfe mixed \xc3\xa9",
  };
  for (const auto& text : texts) {
    SCOPED_TRACE(tree_text(text));
    EXPECT_EQ(to_json_text(text), tree_text(text));
  }
}

TEST(JsonWriter, NumbersReadAsTheTreeWritesThem) {
  // Covers negative zero, the smallest and largest doubles, and NaN and infinity, for which JSON
  // has no number; the direct writer must treat them as the tree does.
  const std::vector<double> numbers = {0.0,
                                       -0.0,
                                       1.0,
                                       0.1,
                                       612.37,
                                       -45.9,
                                       1e21,
                                       1e-7,
                                       123456789012345.67,
                                       5e-324,
                                       1.7976931348623157e308,
                                       std::numeric_limits<double>::quiet_NaN(),
                                       std::numeric_limits<double>::infinity()};
  for (double number : numbers) {
    SCOPED_TRACE(number);
    EXPECT_EQ(to_json_text(number), tree_text(number));
  }
  // The two limits of the 64-bit range would lose digits if they passed through a double.
  for (std::int64_t number : {std::int64_t{0}, std::int64_t{-1}, std::numeric_limits<std::int64_t>::min(),
                              std::numeric_limits<std::int64_t>::max()}) {
    EXPECT_EQ(to_json_text(number), tree_text(number));
  }
  for (std::int64_t cents : {std::int64_t{0}, std::int64_t{1}, std::int64_t{-1999}, std::int64_t{61237}}) {
    EXPECT_EQ(to_json_text(Money::from_cents(cents)), tree_text(Money::from_cents(cents)));
  }
}

TEST(JsonWriter, RecordsListsAndNullsReadAsTheTreeWritesThem) {
  Outer full;
  full.id = 42;
  full.name = "Zoé \"Z\"";
  full.ratio = 0.3;
  full.active = true;
  // The second label has a broken UTF-8 byte, so string repair is also checked inside a nested
  // record.
  full.lines = {{"Eau", Money::from_cents(1250)}, {"M\xe9nage", Money::from_cents(-5)}};
  full.first = Inner{"Loyer", Money::from_cents(65000)};
  // Key b comes before a, so both ways must agree on the order of keys.
  full.extra = Json::parse(R"({"b":[1,2.5,null,"x"],"a":{"k":true}})");
  const Outer empty;
  // The empty record covers absent optionals, an empty list and a null extra. Writing each value
  // twice in a list also checks the separators.
  for (const auto& value : {full, empty}) {
    EXPECT_EQ(to_json_text(value), tree_text(value));
    EXPECT_EQ(to_json_text(std::vector<Outer>{value, value}), tree_text(std::vector<Outer>{value, value}));
  }
  EXPECT_EQ(to_json_text(std::vector<Outer>{}), "[]");
  EXPECT_EQ(to_json_text(std::optional<Outer>{}), "null");
}

}  // namespace
}  // namespace fw
