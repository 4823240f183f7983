/*
 * Checks the fast search through railgunFind and railgunPositions, which copy the text and the
 * needle into blocks of exactly their size, against hand-picked expected offsets. It also checks
 * the offset and length that choosePrimal picks for needles whose stretches of distinct quads are
 * placed on purpose. Each such needle is then searched for between one-byte delimiters.
 */
#include "needle_shapes.h"
#include "search_support.h"

#include <gtest/gtest.h>

namespace pixlib {
namespace {

using testing::distinctQuads;
using testing::railgunFind;
using testing::railgunPositions;

TEST(Railgun, FindsTheFirstOccurrence) {
  const std::string long24 = distinctQuads(24);
  const std::string high =
      "\x80\xFF\xC0\xFE\x81\x90\xA0\xB0\xE0\xF0\xFF\xFF\x80\x80\xC3\xA9\xD0\x90\xD0\x91\xE2\x82\xAC";
  struct Case {
    std::string text, needle;
    long offset;
  };
  // The cases cover a needle longer than the text, matches at the first and last byte,
  // near-misses, and bytes from 0x80 up. For example, 29 'z' followed by 'y' is one short of the
  // 30-byte needle, so the hit is at 31.
  const std::vector<Case> cases = {
      {"ab", "abc", -1}, // a needle longer than the text
      {"", "ab", -1},
      {"xab", "ab", 1},
      {"aab", "ab", 1},
      {"ab", "ab", 0},
      {"abab", "ba", 1},
      {"aaab", "aab", 1},
      {"abaabc", "abc", 3},
      {"xxabd", "abc", -1},
      {"hello world", "world", 6},
      {"hello world", "worle", -1},
      {std::string("a\0b\0c", 5), std::string("\0c", 2), 3}, // zero bytes are ordinary
      {"the quick brown fox jumps over the lazy dog", "lazy dog", 35},
      {"the quick brown fox jumps over the lazy dog", "the lazy", 31},
      {long24 + "tail", long24, 0},
      {"head" + long24, long24, 4},
      {"head" + long24.substr(0, 23), long24, -1},
      {std::string(30, 'z') + "q", std::string(30, 'z'), 0},
      {"y" + std::string(29, 'z') + "y" + std::string(30, 'z'), std::string(30, 'z'), 31},
      {high + high, high.substr(3), 3},
      {high, high.substr(4, 4), 4},
      {high, "\xFF\xFF\x80", 10},
  };
  for (const Case &c : cases)
    EXPECT_EQ(railgunFind(c.text, c.needle), c.offset)
        << "needle of " << c.needle.size() << " bytes in a text of " << c.text.size();
}

// An empty needle is found at offset 0. Its positions run over every offset up to and including
// the text's end, which gives 0, 1 and 2 in "ab".
TEST(Railgun, NeedlesBelowTwoBytesStayInsideTheBuffers) {
  EXPECT_EQ(railgunFind("abc", "c"), 2);
  EXPECT_EQ(railgunFind("abc", "x"), -1);
  EXPECT_EQ(railgunFind("", "x"), -1);
  EXPECT_EQ(railgunFind("abc", ""), 0);
  EXPECT_EQ(railgunFind("", ""), 0);
  EXPECT_EQ(railgunPositions("abca", "a"), (std::vector<int>{0, 3}));
  EXPECT_EQ(railgunPositions("ab", ""), (std::vector<int>{0, 1, 2}));
}

// Each search resumes after the previous match's end, so "aaaaa" gives only 0 and 2. The third
// copy of quads is one byte short and adds nothing.
TEST(StringPositions, ListsOccurrencesWithoutOverlap) {
  struct Case {
    std::string text, needle;
    std::vector<int> positions;
  };
  const std::string quads = distinctQuads(40);
  const std::vector<Case> cases = {
      {"aaaa", "aa", {0, 2}},
      {"aaaaa", "aa", {0, 2}},
      {"abcabc", "abc", {0, 3}},
      {"abc", "x", {}},
      {"ab", "abc", {}},
      {"xx1234xx1234xx123", "1234", {2, 8}},
      {quads + quads + quads.substr(1), quads, {0, 40}},
      {std::string("\0\0\0\0\0", 5), std::string("\0\0", 2), {0, 2}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(railgunPositions(c.text, c.needle), c.positions) << "needle of " << c.needle.size() << " bytes";
}

struct PrimalCase {
  const char *what;
  std::string needle;
  std::uint32_t offset, length;
};

// In "just short of the bail-out", the first quad comes back at byte 125, so the first stretch
// ends at byte 127 and is 128 bytes long. That is not past the limit, so the choice goes on. From
// byte 1 no quad repeats, which gives 299 bytes. With the repeat at 126, the first stretch is 129
// bytes and is kept.
TEST(Railgun, PrimalSubstringIsTheLongestStretchOfDistinctQuads) {
  // The first stretch of distinct quads ends where the needle's first quad
  // comes back.
  auto repeatFirstQuadAt = [](std::size_t at) {
    std::string needle = distinctQuads(300);
    needle.replace(at, 4, needle.substr(0, 4));
    return needle;
  };
  const std::vector<PrimalCase> cases = {
      {"no repeated quad: the whole needle", distinctQuads(24), 0, 24},
      {"no repeated quad, long", distinctQuads(300), 0, 300},
      // All quads equal: every start gives 4 bytes, and a tie goes to the
      // later start, up to the last one.
      {"one byte repeated", std::string(30, 'a'), 25, 4},
      // Period 4: no stretch is longer than 7 bytes; the last such wins.
      {"period four", "abcdabcdabcdabcdabcd", 13, 7},
      {"a repeat at the start", "aaaaa" + distinctQuads(196), 1, 200},
      // Past 128 bytes the first stretch is taken, though a later one is longer.
      {"bail-out", repeatFirstQuadAt(126), 0, 129},
      {"just short of the bail-out", repeatFirstQuadAt(125), 1, 299},
  };
  for (const PrimalCase &c : cases) {
    const auto primal = detail::choosePrimal(reinterpret_cast<const unsigned char *>(c.needle.data()),
                                             static_cast<std::uint32_t>(c.needle.size()));
    EXPECT_EQ(primal.offset, c.offset) << c.what;
    EXPECT_EQ(primal.length, c.length) << c.what;
    EXPECT_EQ(railgunFind("<" + c.needle + ">", c.needle), 1) << c.what;
  }
}

} // namespace
} // namespace pixlib
