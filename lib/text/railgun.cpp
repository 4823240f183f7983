#include "text/stringf.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pixlib {
namespace detail {
namespace {

using Byte = unsigned char;

// Pairs and quads are the bytes at a position read little-endian. Loads go
// through memcpy so they may be unaligned.
inline std::uint16_t pairAt(const Byte *p) {
  std::uint16_t v;
  std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap16(v);
#endif
  return v;
}

inline std::uint32_t quadAt(const Byte *p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  v = __builtin_bswap32(v);
#endif
  return v;
}

inline std::uint16_t quadHash(std::uint32_t v) { return static_cast<std::uint16_t>(v + (v >> 15)); }

// Compares the `length` bytes at `window` with `pattern` quad by quad from
// the end; the first quad is the caller's to have checked.
inline bool matchesFromEnd(const Byte *window, const Byte *pattern, std::uint32_t length) {
  std::int64_t count = static_cast<std::int64_t>(length) - 3;
  while (count > 0 && quadAt(window + count - 1) == quadAt(pattern + count - 1))
    count -= 4;
  return count <= 0;
}

// The choice gives up once it has a stretch longer than this many bytes.
constexpr std::uint32_t kGiveUpLength = 128;

// A stretch of this many distinct quads covers kGiveUpLength + 1 bytes, so
// the choice ends with it: scanning back over shorter stretches keeps the
// cost per quad bounded, and the one longer stretch is measured by sorting.
constexpr std::uint32_t kScannedQuads = kGiveUpLength - 2;

// Sorts keys by their upper 32 bits, keeping equal ones in order: three
// passes of a radix sort over 11-bit digits.
void sortByUpperHalf(std::vector<std::uint64_t> &keys, std::vector<std::uint64_t> &spare) {
  spare.resize(keys.size());
  for (unsigned shift = 32; shift < 64; shift += 11) {
    std::uint32_t starts[2049] = {};
    for (const std::uint64_t key : keys)
      ++starts[((key >> shift) & 2047) + 1];
    for (std::size_t digit = 1; digit <= 2048; ++digit)
      starts[digit] += starts[digit - 1];
    for (const std::uint64_t key : keys)
      spare[starts[(key >> shift) & 2047]++] = key;
    keys.swap(spare);
  }
}

// The first of the quads from `start` on that equals an earlier one of them,
// or `quads` when they all differ. Sorting (quad, index) pairs puts the
// copies of a quad side by side in index order; the stretch sorted doubles
// until it holds a repeat, so the work stays proportional to the stretch.
std::uint32_t firstRepeat(const Byte *needle, std::uint32_t start, std::uint32_t quads) {
  std::vector<std::uint64_t> keys, spare;
  for (std::uint64_t span = 2 * kScannedQuads;; span *= 2) {
    const auto stop = static_cast<std::uint32_t>(std::min<std::uint64_t>(quads, start + span));
    keys.clear();
    for (std::uint32_t k = start; k < stop; ++k)
      keys.push_back(std::uint64_t{quadAt(needle + k)} << 32 | k);
    sortByUpperHalf(keys, spare);
    std::uint32_t first = quads;
    for (std::size_t t = 1; t < keys.size(); ++t)
      if (keys[t] >> 32 == keys[t - 1] >> 32)
        first = std::min(first, static_cast<std::uint32_t>(keys[t]));
    if (first < quads || stop == quads)
      return first;
  }
}

// Where the stretch of distinct quads from each start ends, for starts taken
// in increasing order. A later start never ends its stretch sooner, so the
// end only moves forward and each quad is taken in once. Whether the quad at
// the end occurs in the stretch is looked up from the latest quad taken in
// with the same hash, where the search back through the stretch starts:
// mostly it is that quad or before the stretch, and a hash shared by other
// quads costs at most a scan of the stretch.
class DistinctStretches {
public:
  DistinctStretches(const Byte *needle, std::uint32_t quads) : needle_(needle), quads_(quads) {}

  // The first quad from `start` on that equals an earlier one from `start`
  // on, or the number of quads when none does. A stretch of kScannedQuads
  // quads or more passes the give-up length, so after one no later start
  // may be asked for.
  std::uint32_t endFrom(std::uint32_t start) {
    while (end_ < quads_ && copyEnd_ <= start) {
      if (end_ - start >= kScannedQuads)
        return end_ = firstRepeat(needle_, start, quads_);
      const std::uint32_t quad = quadAt(needle_ + end_);
      std::uint32_t &latest = latest_[(quad * 0x9E3779B1u) >> 20];
      std::uint32_t k = latest;
      while (k > start && quadAt(needle_ + k - 1) != quad)
        --k;
      if (k > start)
        copyEnd_ = k;
      else
        latest = ++end_;
    }
    return end_;
  }

private:
  const Byte *needle_;
  std::uint32_t quads_;
  std::uint32_t end_ = 0;
  // One past the last earlier copy of the quad at end_: the stretch reaches
  // past end_ only from a start at or after it.
  std::uint32_t copyEnd_ = 0;
  // One past the latest quad taken in for each 12-bit hash, 0 for none.
  std::uint32_t latest_[4096] = {};
};

} // namespace

PrimalSubstring choosePrimal(const Byte *needle, std::uint32_t m) {
  // Stretches from starts up to m - 5 are compared, the later one winning a
  // tie; a stretch of quads [start, end) covers end - start + 3 bytes.
  DistinctStretches stretches(needle, m - 3);
  std::uint32_t best = 0;
  std::uint32_t bestStart = 0;
  for (std::uint32_t start = 0; start + 4 < m; ++start) {
    const std::uint32_t length = stretches.endFrom(start) - start + 3;
    if (length >= best) {
      best = length;
      bestStart = start;
    }
    if (best >= m - start || best > kGiveUpLength)
      break;
  }
  return {bestStart, best};
}

namespace {

// A needle made ready for searching: the method its length calls for and
// the flag table, built once so that repeated searches share it.
class Searcher {
public:
  Searcher(const Byte *needle, std::uint32_t m) : needle_(needle), m_(m) {
    if (m < 4)
      return;
    if (m < 20) {
      primal_ = {0, m};
      flagPairs(needle, m);
      return;
    }
    primal_ = choosePrimal(needle, m);
    if (primal_.length < 20)
      flagPairs(needle + primal_.offset, primal_.length);
    else
      flagQuadHashes(needle + primal_.offset, primal_.length);
  }

  const Byte *find(const Byte *text, std::uint32_t n) const {
    if (n < m_)
      return nullptr;
    switch (m_) {
    case 0:
      return text;
    case 1:
      return static_cast<const Byte *>(std::memchr(text, needle_[0], n));
    case 2:
      return findTwo(text, n);
    case 3:
      return findThree(text, n);
    default:
      break;
    }
    if (m_ < 20)
      return scanPairs(text, n, [text](std::uint32_t i) { return text + i; });
    auto placeNeedle = [this, text, n](std::uint32_t i) -> const Byte * {
      // The primal substring sits at i; the needle would start d bytes before.
      if (i < primal_.offset)
        return nullptr;
      const std::uint32_t s = i - primal_.offset;
      if (m_ > n - s || quadAt(text + s) != quadAt(needle_) || !matchesFromEnd(text + s, needle_, m_))
        return nullptr;
      return text + s;
    };
    if (primal_.length < 20)
      return scanPairs(text, n, placeNeedle);
    return scanQuads(text, n, placeNeedle);
  }

private:
  void flagPairs(const Byte *p, std::uint32_t length) {
    std::memset(flags_, 0, sizeof flags_);
    for (std::uint32_t k = 0; k + 1 < length; ++k)
      flags_[pairAt(p + k)] = 1;
  }

  void flagQuadHashes(const Byte *p, std::uint32_t length) {
    std::memset(flags_, 0, sizeof flags_);
    for (std::uint32_t k = 0; k + 3 < length; ++k)
      flags_[quadHash(quadAt(p + k))] = 1;
  }

  const Byte *findTwo(const Byte *text, std::uint32_t n) const {
    const Byte first = needle_[0];
    const Byte second = needle_[1];
    for (std::uint32_t i = 0; i <= n - 2;) {
      if (text[i] == first && text[i + 1] == second)
        return text + i;
      i += text[i + 1] == first ? 1 : 2;
    }
    return nullptr;
  }

  const Byte *findThree(const Byte *text, std::uint32_t n) const {
    const Byte first = needle_[0];
    for (std::uint32_t i = 0; i <= n - 3;) {
      const Byte *w = text + i;
      if (w[0] == first && w[2] == needle_[2] && w[1] == needle_[1])
        return w;
      i += w[1] == first ? 1 : w[2] == first ? 2 : 3;
    }
    return nullptr;
  }

  // Horspool over byte pairs for the primal substring P (the whole needle
  // below 20 bytes). `accept` turns an occurrence of P at i into a result,
  // or null to go on.
  template <class Accept> const Byte *scanPairs(const Byte *text, std::uint32_t n, Accept accept) const {
    const Byte *p = needle_ + primal_.offset;
    const std::uint32_t length = primal_.length;
    const std::uint32_t key = quadAt(p);
    for (std::uint32_t i = 0; i <= n - length;) {
      if (!flags_[pairAt(text + i + length - 2)]) {
        i += length - 1;
      } else if (!flags_[pairAt(text + i + length - 4)]) {
        i += length - 3;
      } else {
        if (quadAt(text + i) == key && matchesFromEnd(text + i, p, length))
          if (const Byte *hit = accept(i))
            return hit;
        i += 1;
      }
    }
    return nullptr;
  }

  // The same over hashes of quads, for a primal substring of 20 bytes or more.
  template <class Accept> const Byte *scanQuads(const Byte *text, std::uint32_t n, Accept accept) const {
    const Byte *p = needle_ + primal_.offset;
    const std::uint32_t length = primal_.length;
    const std::uint32_t key = quadAt(p);
    for (std::uint32_t i = 0; i <= n - length;) {
      const Byte *w = text + i;
      if (!flags_[quadHash(quadAt(w + length - 4))]) {
        i += length - 3;
      } else if (!flags_[quadHash(quadAt(w + length - 9))] || !flags_[quadHash(quadAt(w + length - 7))]) {
        i += length - 8;
      } else {
        if (quadAt(w) == key && matchesFromEnd(w, p, length))
          if (const Byte *hit = accept(i))
            return hit;
        i += 1;
      }
    }
    return nullptr;
  }

  const Byte *needle_;
  std::uint32_t m_;
  PrimalSubstring primal_{0, 0};
  Byte flags_[65536];
};

} // namespace
} // namespace detail

char *Railgun_Swampshine_BailOut(char *text, char *needle, std::uint32_t n, std::uint32_t m) {
  if (n < m)
    return nullptr;
  const detail::Searcher searcher(reinterpret_cast<const unsigned char *>(needle), m);
  const unsigned char *hit = searcher.find(reinterpret_cast<const unsigned char *>(text), n);
  return hit == nullptr ? nullptr : text + (hit - reinterpret_cast<const unsigned char *>(text));
}

std::vector<int> stringPositions(char *text, char *needle, std::uint32_t n, std::uint32_t m) {
  std::vector<int> positions;
  if (n < m)
    return positions;
  const auto *start = reinterpret_cast<const unsigned char *>(text);
  const detail::Searcher searcher(reinterpret_cast<const unsigned char *>(needle), m);
  // An empty needle is stepped over one byte at a time, so the loop ends.
  const std::uint32_t step = m == 0 ? 1 : m;
  std::uint32_t from = 0;
  while (const unsigned char *hit = searcher.find(start + from, n - from)) {
    const auto offset = static_cast<std::uint32_t>(hit - start);
    positions.push_back(static_cast<int>(offset));
    if (n - offset < step)
      break;
    from = offset + step;
  }
  return positions;
}

} // namespace pixlib
