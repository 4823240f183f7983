// The fast search against std::string_view::find over many random texts and
// needles, built to reach every path of the search: all needle lengths from
// 2 to 300, every byte value, needles at the very start and end, partial
// matches, repeated quads and primal substrings stranded near the end.
#include "needle_shapes.h"
#include "search_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

namespace pixlib {
namespace {

using testing::railgunFind;
using testing::railgunPositions;

class Corpus {
public:
  explicit Corpus(std::uint32_t seed) : random_(seed) {}

  std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(random_() % bound); }

  // `length` bytes drawn from the first `alphabet` values after `base`; a
  // small alphabet makes near-misses frequent.
  std::string bytes(std::size_t length, unsigned base, unsigned alphabet) {
    std::string s(length, '\0');
    for (char &c : s)
      c = static_cast<char>(base + below(alphabet));
    return s;
  }

  // A needle of `m` bytes repeating a short period, so that its quads repeat.
  std::string periodic(std::size_t m, unsigned base, unsigned alphabet) {
    return testing::repeated(bytes(1 + below(8), base, alphabet), m);
  }

private:
  std::mt19937 random_;
};

std::vector<int> referencePositions(std::string_view text, std::string_view needle) {
  std::vector<int> positions;
  for (std::size_t at = text.find(needle); at != std::string_view::npos;
       at = text.find(needle, at + needle.size()))
    positions.push_back(static_cast<int>(at));
  return positions;
}

long referenceFind(std::string_view text, std::string_view needle) {
  const std::size_t at = text.find(needle);
  return at == std::string_view::npos ? -1 : static_cast<long>(at);
}

struct Alphabet {
  unsigned base, size;
};

// Two letters, four letters, the upper half only, and every byte.
constexpr Alphabet kAlphabets[] = {{'a', 2}, {'a', 4}, {0x80, 128}, {0, 256}};

void expectSameAsFind(const std::string &text, const std::string &needle, const char *shape) {
  ASSERT_EQ(railgunFind(text, needle), referenceFind(text, needle))
      << shape << ": needle of " << needle.size() << " bytes, text of " << text.size();
}

TEST(RailgunDifferential, AgreesWithStringViewFind) {
  Corpus corpus(20261212);
  for (std::size_t m = 2; m <= 300; ++m) {
    for (const Alphabet &a : kAlphabets) {
      const std::string text = corpus.bytes(m + corpus.below(600), a.base, a.size);
      const std::size_t n = text.size();

      expectSameAsFind(text, corpus.bytes(m, a.base, a.size), "random needle");
      expectSameAsFind(text, text.substr(0, m), "needle at the start");
      expectSameAsFind(text, text.substr(n - m), "needle at the end");
      expectSameAsFind(text, text.substr(corpus.below(static_cast<std::uint32_t>(n - m + 1)), m),
                       "needle inside");

      std::string nearMiss = text.substr(corpus.below(static_cast<std::uint32_t>(n - m + 1)), m);
      nearMiss[corpus.below(static_cast<std::uint32_t>(m))] ^= 1;
      expectSameAsFind(text, nearMiss, "needle with one bit changed");

      const std::string periodic = corpus.periodic(m, a.base, a.size);
      expectSameAsFind(text, periodic, "periodic needle");
      expectSameAsFind(text + periodic + text, periodic, "periodic needle placed");

      expectSameAsFind(text, text, "needle is the text");
      expectSameAsFind(text.substr(0, m - 1), text.substr(0, m), "text one byte short");
    }
  }
}

// A long needle is searched by a stretch of it first. Put that stretch, or
// the needle up to its end, at the end of the text, where the whole needle
// cannot fit.
TEST(RailgunDifferential, PrimalSubstringNearTheEndIsNotReported) {
  Corpus corpus(7);
  for (std::size_t m = 20; m <= 300; ++m) {
    for (const Alphabet &a : kAlphabets) {
      for (bool periodic : {false, true}) {
        const std::string needle =
            periodic ? corpus.periodic(m, a.base, a.size) : corpus.bytes(m, a.base, a.size);
        const auto primal = detail::choosePrimal(reinterpret_cast<const unsigned char *>(needle.data()),
                                                 static_cast<std::uint32_t>(m));
        const std::string body = corpus.bytes(corpus.below(400), a.base, a.size);
        expectSameAsFind(body + needle.substr(0, primal.offset + primal.length), needle,
                         "needle cut after its stretch");
        expectSameAsFind(needle.substr(1) + body + needle.substr(primal.offset, primal.length), needle,
                         "stretch alone at the end");
        expectSameAsFind(body + needle, needle, "needle ending the text");
      }
    }
  }
}

// Knuth-Morris-Pratt, linear in both lengths whatever their shape, where
// string_view::find may take their product; short enough to be plainly right.
long kmpFind(std::string_view text, std::string_view needle) {
  if (needle.empty())
    return 0;
  std::vector<std::size_t> border(needle.size(), 0); // longest proper border of each prefix
  for (std::size_t i = 1, k = 0; i < needle.size(); ++i) {
    while (k > 0 && needle[i] != needle[k])
      k = border[k - 1];
    if (needle[i] == needle[k])
      ++k;
    border[i] = k;
  }
  for (std::size_t i = 0, k = 0; i < text.size(); ++i) {
    while (k > 0 && text[i] != needle[k])
      k = border[k - 1];
    if (text[i] == needle[k] && ++k == needle.size())
      return static_cast<long>(i + 1 - needle.size());
  }
  return -1;
}

// 256 KiB needles, whose primal substring comes from a stretch many
// kilobytes long or from the needle's very end, found once in a text, and
// not found where a copy has one byte changed and where the text ends one
// byte short of a copy.
TEST(RailgunDifferential, LargeNeedlesAgreeWithKnuthMorrisPratt) {
  constexpr std::size_t kNeedleSize = std::size_t{256} << 10;
  Corpus corpus(256);
  struct Case {
    const char *what;
    std::string needle;
  };
  const Case cases[] = {
      {"random bytes", corpus.bytes(kNeedleSize, 0, 256)},
      {"distinct quads", testing::distinctQuads(kNeedleSize)},
      {"four letters", corpus.bytes(kNeedleSize, 'a', 4)},
      {"one byte repeated", std::string(kNeedleSize, 'a')},
      {"period 7", testing::repeated(corpus.bytes(7, 'a', 26), kNeedleSize)},
      {"period 125", testing::repeated(corpus.bytes(125, 0, 256), kNeedleSize)},
  };
  for (const Case &c : cases) {
    const std::string before = corpus.bytes(300000, 0, 256);
    const std::string after = corpus.bytes(200000, 0, 256);
    std::string changed = c.needle;
    changed[kNeedleSize / 2] ^= 0x40;
    const std::string found = before + c.needle + after;
    const std::string notFound = before + changed + after + c.needle.substr(0, kNeedleSize - 1);
    ASSERT_EQ(kmpFind(found, c.needle), static_cast<long>(before.size())) << c.what;
    ASSERT_EQ(kmpFind(notFound, c.needle), -1) << c.what;
    EXPECT_EQ(railgunFind(found, c.needle), kmpFind(found, c.needle)) << c.what << ", found";
    EXPECT_EQ(railgunFind(notFound, c.needle), kmpFind(notFound, c.needle)) << c.what << ", not found";
  }
}

TEST(RailgunDifferential, PositionsAgreeWithRepeatedFind) {
  Corpus corpus(99);
  for (std::size_t m = 2; m <= 300; m += (m < 40 ? 1 : 7)) {
    for (const Alphabet &a : kAlphabets) {
      const std::string needle = corpus.periodic(m, a.base, a.size);
      std::string text;
      for (int piece = 0; piece < 6; ++piece)
        text +=
            corpus.bytes(corpus.below(80), a.base, a.size) + (corpus.below(2) ? needle : needle.substr(1));
      ASSERT_EQ(railgunPositions(text, needle), referencePositions(text, needle))
          << "needle of " << m << " bytes, text of " << text.size();
    }
  }
}

} // namespace
} // namespace pixlib
