// The choice of the primal substring against a plain reading of its
// definition, which tries every start and every pair of quads after it, on
// crafted needles and on random ones over small alphabets, where repeated
// quads are common.
#include "needle_shapes.h"
#include "text/stringf.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pixlib {
namespace {

using testing::distinctQuads;
using testing::repeated;

std::uint32_t quadAt(const std::string &needle, std::uint32_t at) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(needle[at])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(needle[at + 1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(needle[at + 2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(needle[at + 3])) << 24;
}

// For each start i (counting from 1), `limit` is the first quad equal to an
// earlier one from i on; the stretch from i covers the bytes up to limit + 2.
// The longest stretch wins, the later on a tie, and the choice gives up past
// 128 bytes or once no later start could do better.
detail::PrimalSubstring referencePrimal(const std::string &needle) {
  const auto m = static_cast<std::uint32_t>(needle.size());
  auto quad = [&needle](std::uint32_t k) { return quadAt(needle, k - 1); };
  std::uint32_t best = 0;
  std::uint32_t bestPos = 1;
  for (std::uint32_t i = 1; i <= m - 4; ++i) {
    std::uint32_t limit = m - 2;
    for (std::uint32_t c = i; c <= limit - 1; ++c)
      for (std::uint32_t j = c + 1; j <= limit - 1; ++j)
        if (quad(c) == quad(j))
          limit = j;
    const std::uint32_t length = limit - i + 3;
    if (length >= best) {
      best = length;
      bestPos = i;
    }
    if (best >= m - i + 1 || best > 128)
      break;
  }
  return {bestPos - 1, best};
}

void expectSameChoice(const std::string &needle, const std::string &what) {
  const auto expected = referencePrimal(needle);
  const auto primal = detail::choosePrimal(reinterpret_cast<const unsigned char *>(needle.data()),
                                           static_cast<std::uint32_t>(needle.size()));
  EXPECT_EQ(primal.offset, expected.offset) << what << ", " << needle.size() << " bytes";
  EXPECT_EQ(primal.length, expected.length) << what << ", " << needle.size() << " bytes";
}

// `needle` with the quad at `from` written again at `to`.
std::string withQuadCopied(std::string needle, std::size_t from, std::size_t to) {
  needle.replace(to, 4, needle.substr(from, 4));
  return needle;
}

struct Shape {
  const char *what;
  std::string (*make)(std::size_t m);
};

// Each shape is tried at every length from 20 to 300 bytes.
const Shape kShapes[] = {
    {"one byte repeated", [](std::size_t m) { return std::string(m, 'a'); }},
    {"no repeated quad", [](std::size_t m) { return distinctQuads(m); }},
    {"period 2", [](std::size_t m) { return repeated("ab", m); }},
    {"period 3", [](std::size_t m) { return repeated("abc", m); }},
    {"period 4", [](std::size_t m) { return repeated("abcd", m); }},
    {"period 7", [](std::size_t m) { return repeated("abcdefg", m); }},
    // Stretches of 124 to 130 bytes, around the give-up length.
    {"period 121", [](std::size_t m) { return repeated(distinctQuads(121), m); }},
    {"period 125", [](std::size_t m) { return repeated(distinctQuads(125), m); }},
    {"period 126", [](std::size_t m) { return repeated(distinctQuads(126), m); }},
    {"period 127", [](std::size_t m) { return repeated(distinctQuads(127), m); }},
    // Two stretches of equal length: the later one is taken.
    {"two equal stretches", [](std::size_t m) { return repeated(distinctQuads(m / 2 - 3) + "zzz", m); }},
    {"last quad repeats the first", [](std::size_t m) { return withQuadCopied(distinctQuads(m), 0, m - 4); }},
    {"last quad repeats its neighbour",
     [](std::size_t m) { return withQuadCopied(distinctQuads(m), m - 5, m - 4); }},
    {"second to last quad repeats the first",
     [](std::size_t m) { return withQuadCopied(distinctQuads(m), 0, m - 5); }},
    {"first quad repeated in the middle",
     [](std::size_t m) { return withQuadCopied(distinctQuads(m), 0, m / 2); }},
    {"repeats at the start", [](std::size_t m) { return "aaaaa" + distinctQuads(m - 5); }},
    {"a run of one byte at the end",
     [](std::size_t m) { return distinctQuads(m - m / 3) + std::string(m / 3, 'q'); }},
};

TEST(PrimalDifferential, CraftedNeedlesOfEveryLength) {
  for (const Shape &shape : kShapes)
    for (std::size_t m = 20; m <= 300; ++m)
      expectSameChoice(shape.make(m), shape.what);
}

// Stretches past the give-up length, long enough that where the first repeat
// lies has to be looked for well beyond the stretch's start.
TEST(PrimalDifferential, LongStretches) {
  struct Case {
    const char *what;
    std::string needle;
  };
  const std::string quads = distinctQuads(3000);
  std::vector<Case> cases = {
      {"no repeated quad", quads},
      {"first quad again at 129", withQuadCopied(quads, 0, 129)},
      {"first quad again at 250", withQuadCopied(quads, 0, 250)},
      {"first quad again at 260", withQuadCopied(quads, 0, 260)},
      {"first quad again at 1000", withQuadCopied(quads, 0, 1000)},
      {"a middle quad again at 2990", withQuadCopied(quads, 1500, 2990)},
      {"two repeats, the later one's copy first", withQuadCopied(withQuadCopied(quads, 10, 900), 5, 700)},
      {"a short stretch, then a long one", "abababab" + quads},
      {"period 600", repeated(quads.substr(0, 600), 3000)},
  };
  // Periodic bytes, then a stretch of 121 to 133 bytes, cut where one of its
  // quads comes back; up to 128 bytes the choice goes on to the long stretch
  // after the copy.
  const std::string periodicThenQuads = repeated("abcdefg", 280) + quads;
  for (std::size_t copy = 388; copy <= 400; ++copy)
    cases.push_back({"periodic, then a stretch ending near the give-up length",
                     withQuadCopied(periodicThenQuads, 280, copy)});
  for (const Case &c : cases)
    expectSameChoice(c.needle, c.what);
}

TEST(PrimalDifferential, RandomNeedlesOverSmallAlphabets) {
  std::mt19937 random(20261213);
  // Two to four letters repeat quads within a few dozen bytes; sixteen let
  // stretches grow past the give-up length now and then.
  for (const unsigned letters : {2u, 3u, 4u, 16u}) {
    for (int round = 0; round < 3000; ++round) {
      std::string needle(20 + random() % 281, '\0');
      for (char &c : needle)
        c = static_cast<char>('a' + random() % letters);
      expectSameChoice(needle, std::to_string(letters) + " letters");
    }
  }
}

} // namespace
} // namespace pixlib
