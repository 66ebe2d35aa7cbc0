// UTF-8 reading shared by the JSON reader, file names, the SMTP key and the
// PDF text: strict validity, repair with U+FFFD, and trimming.

#include "util/text.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace fw::test {
namespace {

// U+FFFD in UTF-8, spelled as bytes so that the expected strings do not rest on the function under
// test.
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

std::string replacements(int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += kReplacement;
  return out;
}

// The number of U+FFFD is part of the contract: a sequence that starts well and is cut short gives
// one, while a byte that cannot continue the sequence begins a new error. So E2 82 gives one. E0
// 80 AF gives three, because E0 must be followed by A0 to BF: E0 fails alone, then 80 and AF are
// each stray. ED A0 80 and F4 90 80 80 fail at their second byte in the same way, which gives
// three and four.
TEST(Utf8, StrictReadingAndRepair) {
  struct Case {
    std::string_view name;
    std::string_view bytes;
    bool valid;
    std::string repaired;
  };
  for (const auto& c : std::initializer_list<Case>{
           {"ascii", "Loyer 650", true, "Loyer 650"},
           {"two bytes", "Dupr\xC3\xA9", true, "Dupr\xC3\xA9"},
           {"three bytes", "\xE2\x82\xAC", true, "\xE2\x82\xAC"},
           {"four bytes", "\xF0\x9F\x98\x80", true, "\xF0\x9F\x98\x80"},
           {"latin-1 byte", "caf\xE9", false, "caf" + replacements(1)},
           {"overlong slash", "\xC0\xAF", false, replacements(2)},
           {"overlong three bytes", "\xE0\x80\xAF", false, replacements(3)},
           {"surrogate", "\xED\xA0\x80", false, replacements(3)},
           {"past U+10FFFF", "\xF4\x90\x80\x80", false, replacements(4)},
           {"lead byte F5", "\xF5\x80", false, replacements(2)},
           {"cut euro sign", "\xE2\x82", false, replacements(1)},
           {"cut emoji then text", "\xF0\x9F\x98x", false, replacements(1) + "x"},
           {"stray continuation", "a\x80z", false, "a" + replacements(1) + "z"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_utf8(c.bytes), c.valid);
    EXPECT_EQ(utf8_lossy(c.bytes), c.repaired);
    // Whatever the input, the repaired text must itself pass the strict reading.
    EXPECT_TRUE(is_valid_utf8(utf8_lossy(c.bytes)));
  }
}

// On a failure, length is the number of bytes the bad sequence covers, so a caller that advances
// by it goes on at the next character: F0 9F 98 is skipped whole as 3, a lone C3 as 1. The valid
// flag is needed because U+FFFD can also be written properly in a text, and the code alone would
// not tell the two apart.
TEST(Utf8, DecodesCodePointsAndLengths) {
  struct Case {
    std::string_view bytes;
    char32_t code;
    std::size_t length;
    bool valid;
  };
  for (const auto& c : std::initializer_list<Case>{{"A", U'A', 1, true},
                                                   {"\xC3\xA9", U'é', 2, true},
                                                   {"\xE2\x80\xAF", U'\u202F', 3, true},
                                                   {"\xF4\x8F\xBF\xBF", U'\U0010FFFF', 4, true},
                                                   {"\xC3", 0xFFFD, 1, false},
                                                   {"\xF0\x9F\x98", 0xFFFD, 3, false},
                                                   {"\xFF", 0xFFFD, 1, false}}) {
    SCOPED_TRACE(c.bytes);
    const Utf8Char got = decode_utf8(c.bytes, 0);
    EXPECT_EQ(got.code, c.code);
    EXPECT_EQ(got.length, c.length);
    EXPECT_EQ(got.valid, c.valid);
  }
}

TEST(Utf8, TrimRemovesUnicodeSpacesOnly) {
  struct Case {
    std::string_view input;
    std::string_view want;
  };
  // Some literals are split in two because a \x escape takes every hex digit that follows: the D
  // of Dupont or the a of "a b" would otherwise join the byte before it. An x is no hex digit, so
  // "\x85x" needs no split.
  for (const auto& c : std::initializer_list<Case>{
           {" \t\n", ""},
           {"\xC2\xA0"
            "Dupont\xE2\x80\xAF",
            "Dupont"},
           {"\xE3\x80\x80"
            "a b\xE2\x80\x83\r\n",
            "a b"},
           {"\xC2\x85x", "x"},
           {"x\xC2", "x\xC2"},          // a cut character is not a space
           {"\xC0\xA0x", "\xC0\xA0x"},  // nor is an overlong form of one
           {"\xE2\x80\xAF", ""},
       }) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(trim(c.input), c.want);
  }
}

TEST(Utf8, VisibleTextIsMoreThanSpacesAndCharactersNeverDrawn) {
  struct Case {
    std::string text;
    bool visible;
  };
  for (const auto& c : std::vector<Case>{{"", false},
                                         {" \t\n", false},
                                         {"\u00A0\u202F\u3000", false},
                                         {"\u200B", false},
                                         {"\u00AD\u200C\u200D\u2060\uFEFF\uFE0F", false},
                                         {"\U000E0041", false},
                                         {"edf", true},
                                         {"\u200Bedf\u200B", true},
                                         {"é", true},
                                         {"\u2013", true},
                                         {std::string("\xFF"), true}}) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(has_visible_text(c.text), c.visible);
  }
}

}  // namespace
}  // namespace fw::test
