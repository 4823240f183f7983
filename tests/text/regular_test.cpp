#include "text/regular.h"

#include <boost/regex.hpp>
#include <gtest/gtest.h>

namespace pixlib {
namespace {

using Strings = std::vector<std::string>;

struct SearchCase {
  std::string text;
  std::string pattern;
  Strings all;      // regexSearch: groups 0 and up of every match
  Strings captured; // regexSearcher: groups 1 and up of every match
};

TEST(RegexSearch, CollectsTheGroupsOfEveryMatch) {
  const std::vector<SearchCase> cases = {
      {"a1b22c333",
       R"(([a-z])(\d+))",
       {"a1", "a", "1", "b22", "b", "22", "c333", "c", "333"},
       {"a", "1", "b", "22", "c", "333"}},
      // A group that takes no part still has its place in the list.
      {"y", "(x)?y", {"y", ""}, {""}},
      {"xyzy", "(x)?y", {"xy", "x", "y", ""}, {"x", ""}},
      // Without groups the searcher has nothing to collect.
      {"12 34", R"(\d+)", {"12", "34"}, {}},
      {"abc", "z", {}, {}},
      {"", "a", {}, {}},
      // Each search starts a text of its own: anchors and word boundaries
      // hold again right after the previous match.
      {"ababx", "^ab", {"ab", "ab"}, {}},
      {"aab", R"(\ba)", {"a", "a"}, {}},
      // Text between matches is skipped; matches never overlap.
      {"aaaa", "aa", {"aa", "aa"}, {}},
      // A dot matches line ends and zero bytes too.
      {"a\nb a\rb", "a.b", {"a\nb", "a\rb"}, {}},
      {std::string("a\0b", 3),
       "a(.)b",
       {std::string("a\0b", 3), std::string(1, '\0')},
       {std::string(1, '\0')}},
      // An empty match moves on one byte, so the loop ends.
      {"ab", "x*", {"", "", ""}, {}},
      {"", "(x*)", {"", ""}, {""}},
      // What the converter looks for in the encoder's output.
      {"  Duration: 00:03:25.46, start: 0.0\nframe=1 time=00:00:01.00 bitrate",
       R"(time=(\d\d):(\d\d):(\d\d))",
       {"time=00:00:01", "00", "00", "01"},
       {"00", "00", "01"}},
  };
  for (const SearchCase &c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\", pattern " + c.pattern);
    EXPECT_EQ(regexSearch(c.text, c.pattern), c.all);
    EXPECT_EQ(regexSearcher(c.text, c.pattern), c.captured);
  }
}

TEST(RegexSearch, IndexRunsAcrossMatches) {
  const std::string text = "a1b22c333";
  const std::string pattern = R"(([a-z])(\d+))";
  const std::vector<std::pair<int, std::string>> cases = {{0, "a1"}, {2, "1"}, {4, "b"},  {8, "333"},
                                                          {9, ""},   {-1, ""}, {1000, ""}};
  for (const auto &[index, expected] : cases)
    EXPECT_EQ(regexSearch(text, pattern, index), expected) << "index " << index;
}

TEST(RegexSearch, RejectedPatternThrowsTheLibraryError) {
  EXPECT_THROW(regexSearch("abc", "(a"), boost::regex_error);
  EXPECT_THROW(regexSearcher("abc", "[b"), boost::regex_error);
  EXPECT_THROW(regexSearch("abc", "a{2,1}", 0), boost::regex_error);
}

TEST(RegexSearch, LeavesItsArgumentsAlone) {
  std::string text = "a1b2";
  std::string pattern = R"(\d)";
  regexSearch(text, pattern);
  regexSearcher(text, pattern);
  EXPECT_EQ(text, "a1b2");
  EXPECT_EQ(pattern, R"(\d)");
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlap) {
  struct Case {
    std::string text, from, to, expected;
  };
  const std::vector<Case> cases = {
      {"aaa", "aa", "b", "ba"},
      {"abc", "x", "y", "abc"},
      {"", "a", "b", ""},
      {"xax", "x", "xx", "xxaxx"}, // what `to` brings in is not searched again
      {"Aba", "a", "z", "Abz"},    // case matters
      {"abab", "ab", "", ""},
      {"abc", "", "z", "abc"}, // an empty `from` changes nothing
      {"-i %in -vf scale=-1:768 %out", "%in", "\"pic.jpg\"", "-i \"pic.jpg\" -vf scale=-1:768 %out"},
      {std::string("a\0b\0", 4), std::string(1, '\0'), "0", "a0b0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE("text \"" + c.text + "\", from \"" + c.from + "\"");
    const std::string original = c.text;
    EXPECT_EQ(replaceAll(c.text, c.from, c.to), c.expected);
    EXPECT_EQ(c.text, original);
    std::string inPlace = c.text;
    subst(inPlace, c.from, c.to);
    EXPECT_EQ(inPlace, c.expected);
  }
}

} // namespace
} // namespace pixlib
