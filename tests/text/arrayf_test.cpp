/*
 * Checks the text helpers against tables of cases: split with and without empty pieces, join of
 * integers, numsFromStr reading floats and trimming its argument, trim and triml. Each table runs
 * in a loop, and every failure message quotes the input so a bad row can be found.
 */
#include "text/arrayf.h"

#include <gtest/gtest.h>

namespace pixlib {
namespace {

using Strings = std::vector<std::string>;
// Space, newline, carriage return and tab: the blank set used by several cases.
const std::string kBlanks = " \n\r\t";

TEST(Split, CutsAtTheWholeDelimiter) {
  struct Case {
    std::string text, delimiter;
    // kept is what split gives with true as its third argument, dropped with false; "a;b;;c" keeps
    // the "" between b and c only in kept. An empty delimiter leaves the text whole, so "" with ""
    // gives one empty piece both ways.
    Strings kept, dropped; // with and without empty pieces
  };
  const std::vector<Case> cases = {
      {"a;b;;c", ";", {"a", "b", "", "c"}, {"a", "b", "c"}},
      {"a;", ";", {"a", ""}, {"a"}},
      {";a", ";", {"", "a"}, {"a"}},
      {"", ";", {""}, {}},
      {"abc", "", {"abc"}, {"abc"}},
      {"", "", {""}, {""}},
      {"a::b", "::", {"a", "b"}, {"a", "b"}},
      {"a::b", ":", {"a", "", "b"}, {"a", "b"}},
      {"a:b", "ab", {"a:b"}, {"a:b"}},
      {"xabyabz", "ab", {"x", "y", "z"}, {"x", "y", "z"}},
      {".mp3;.jpg;.png", ";", {".mp3", ".jpg", ".png"}, {".mp3", ".jpg", ".png"}},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(split(c.text, c.delimiter, true), c.kept)
        << "\"" << c.text << "\" at \"" << c.delimiter << "\"";
    EXPECT_EQ(split(c.text, c.delimiter, false), c.dropped)
        << "\"" << c.text << "\" at \"" << c.delimiter << "\"";
  }
}

TEST(Join, WritesDecimalsWithTheSeparator) {
  EXPECT_EQ(join({1, -2, 30}, ", "), "1, -2, 30");
  EXPECT_EQ(join({7}, ", "), "7");
  EXPECT_EQ(join({}, ", "), "");
  EXPECT_EQ(join({1, 2, 3}, ""), "123");
  // Writing -2147483647 - 1 keeps the smallest int an int; the literal 2147483648 does not fit an
  // int.
  EXPECT_EQ(join({-2147483647 - 1, 1000000}, ";"), "-2147483648;1000000");
}

TEST(NumsFromStr, ReadsACommaSeparatedList) {
  struct Case {
    std::string text;
    std::vector<float> numbers;
    // numsFromStr trims the caller's text in place at both ends only. Empty pieces are skipped
    // (",," gives none, "4," gives one), while an unreadable piece such as "x" still gives 0.
    std::string trimmed; // what the caller's text becomes
  };
  const std::vector<Case> cases = {
      {" 1 ,\t2.5, ,3 \n", {1.0f, 2.5f, 3.0f}, "1 ,\t2.5, ,3"},
      {"", {}, ""},
      {"1e3,x", {1000.0f, 0.0f}, "1e3,x"},
      {",,", {}, ",,"},
      {"-0.5", {-0.5f}, "-0.5"},
      {"4,", {4.0f}, "4,"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    EXPECT_EQ(numsFromStr(text), c.numbers) << "\"" << c.text << "\"";
    EXPECT_EQ(text, c.trimmed) << "\"" << c.text << "\"";
  }
}

// trim adds a blank before trimming, so with a set lacking the blank it stays: "" with ";" becomes
// " ", and "xx" with "x" becomes " ".
TEST(Trim, AppendsABlankThenTrimsBothEnds) {
  struct Case {
    std::string text, set, expected;
  };
  const std::vector<Case> cases = {
      {"   ", kBlanks, ""},   {"\t a b \r\n", kBlanks, "a b"},
      {"", kBlanks, ""},      {"", ";", " "},
      {"xx", "x", " "},       {";a;b;", ";", "a;b; "}, // the blank now stands last and is not in the set
      {";a;b;", "; ", "a;b"}, {"abc", "", "abc "},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    trim(text, c.set);
    EXPECT_EQ(text, c.expected) << "\"" << c.text << "\" with \"" << c.set << "\"";
  }
}

// Unlike trim, triml adds no blank, so "" stays "" and an empty set leaves "abc" as it is.
TEST(Triml, TrimsTheStartOnly) {
  struct Case {
    std::string text, set, expected;
  };
  const std::vector<Case> cases = {
      {";;a;", ";", "a;"}, {";;;", ";", ""}, {"", ";", ""}, {"  a ", kBlanks, "a "}, {"abc", "", "abc"},
  };
  for (const Case &c : cases) {
    std::string text = c.text;
    triml(text, c.set);
    EXPECT_EQ(text, c.expected) << "\"" << c.text << "\" with \"" << c.set << "\"";
  }
}

} // namespace
} // namespace pixlib
