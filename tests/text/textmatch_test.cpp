/*
 * Tests the text-matching helpers by table: substring tests with and without case, the position of
 * a line's last "//", a case-insensitive ordering that also serves as a sort predicate, and
 * lower-casing limited to ASCII.
 */
#include "text/stringf.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pixlib {
namespace {

// An empty needle is found even in empty text, and a needle longer than the text never is.
TEST(Contains, FindsPlainSubstrings) {
  struct Case {
    std::string text, needle;
    bool caseSensitive, expected;
  };
  const std::vector<Case> cases = {
      {"Hello", "ell", true, true},
      {"Hello", "ELL", true, false},
      {"Hello", "ELL", false, true},
      {"Hello", "", true, true},
      {"", "", false, true},
      {"", "a", false, false},
      {"INTEGER", "int", false, true},
      {"Hello", "hello!", false, false},
      {"Привет", "Привет", false, true},
  };
  for (const Case &c : cases)
    EXPECT_EQ(contains(c.text, c.needle, c.caseSensitive), c.expected)
        << c.text << " / " << c.needle << (c.caseSensitive ? " (case-sensitive)" : "");
}

TEST(ContainsAny, TrueWhenOneNeedleOccurs) {
  const std::vector<std::string> numeric = {"INT", "REAL", "FLOAT"};
  EXPECT_TRUE(containsAny("bigint", numeric, false));
  EXPECT_FALSE(containsAny("bigint", numeric, true));
  EXPECT_TRUE(containsAny("DOUBLE REAL", numeric, true));
  EXPECT_FALSE(containsAny("TEXT", numeric, false));
  EXPECT_FALSE(containsAny("TEXT", {}, false));
  // An empty string among the needles makes the result true, since an empty needle counts as
  // found.
  EXPECT_TRUE(containsAny("TEXT", {"x", ""}, true));
}

// The result is the index of the last "//", even inside a longer run of slashes: "///" gives 1 and
// "a//b//" gives 4. It is -1 when the line has no "//".
TEST(IsComment, GivesTheLastDoubleSlash) {
  const std::vector<std::pair<std::string, int>> cases = {
      {"", -1},
      {"/", -1},
      {"a / b", -1},
      {"//", 0},
      {"///", 1},
      {"x = 1; // note", 7},
      {"url http://a // b", 13},
      {"a//b//", 4},
  };
  for (const auto &[line, expected] : cases)
    EXPECT_EQ(isComment(line), expected) << line;
}

TEST(StringCompare, OrdersIgnoringCase) {
  struct Case {
    std::string a, b;
    bool less;
  };
  const std::vector<Case> cases = {
      {"abc", "ABD", true},
      {"ABD", "abc", false},
      {"ab", "abc", true},
      {"abc", "ab", false},
      {"abc", "ABC", false},
      {"ABC", "abc", false},
      {"", "a", true},
      {"", "", false},
      {"a", "_", false}, // '_' sorts between the upper- and lower-case letters
      // Bytes from 0x80 up are negative as signed chars and sort first.
      {"\xC3\xA9", "a", true},
      {"z", "\xD0\x90", false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(stringCompare(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// A name that is a prefix of a longer one sorts first, whatever its case, so "Alpha" comes before
// "ALPHA2".
TEST(StringCompare, SortsCaseInsensitively) {
  std::vector<std::string> names = {"beta", "Alpha", "gamma", "ALPHA2", "Beta0"};
  std::stable_sort(names.begin(), names.end(), stringCompare);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "ALPHA2", "beta", "Beta0", "gamma"}));
}

TEST(ToLower, LowerCasesEveryAsciiLetter) {
  EXPECT_EQ(toLower("HeLLo, World 123 _[]"), "hello, world 123 _[]");
  EXPECT_EQ(toLower(std::string("A\0B", 3)), std::string("a\0b", 3));
  // Bytes from 0x80 up, here UTF-8 letters and 0xFF, pass through unchanged.
  EXPECT_EQ(toLower("ÀÉ\xFF"), "ÀÉ\xFF"); // not letters of the C locale
  EXPECT_EQ(toLower(""), "");
}

} // namespace
} // namespace pixlib
