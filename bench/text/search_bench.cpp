// The fast substring search against glibc's memmem, std::search with the
// Boyer-Moore-Horspool searcher and std::string_view::find, on 64 MiB of
// English-like text and 64 MiB of random bytes. Each needle occurs once, at
// the very end, so every contender reads the whole buffer's worth.
#include "bench_corpus.h"
#include "ratio_reporter.h"
#include "text/stringf.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <string_view>

namespace {

using pixbench::englishLike;
using pixbench::randomBytes;

constexpr std::size_t kSize = std::size_t{64} << 20;
constexpr std::size_t kNeedleLengths[] = {2, 3, 4, 8, 16, 19, 20, 32, 64, 128, 256};

enum class Corpus { English, Binary };

// The buffer being searched and its needle, which occurs exactly once, at
// the end. The body is shared by all needles of a corpus.
struct Haystack {
  std::string buffer;
  std::string needle;
  Corpus corpus;
  std::size_t m = 0;
};

Haystack &haystackFor(Corpus corpus) {
  static Haystack english{englishLike(kSize, 1), {}, Corpus::English};
  static Haystack binary{randomBytes(kSize, 2), {}, Corpus::Binary};
  return corpus == Corpus::English ? english : binary;
}

// An English-like needle: a stretch of other prose with its middle letter
// changed, so it reads like the text without occurring in it. For the
// shortest lengths, where nearly every such stretch occurs, the candidate
// found least often is taken and its occurrences erased.
std::string englishNeedle(const std::string &body, std::size_t m, std::mt19937 &random) {
  static const std::string other = englishLike(1 << 20, 3);
  std::string best;
  std::size_t bestCount = SIZE_MAX;
  for (int attempt = 0; attempt < 40 && bestCount > 0; ++attempt) {
    std::string candidate = other.substr(random() % (other.size() - m), m);
    char &middle = candidate[m / 2];
    const unsigned letter =
        middle >= 'a' && middle <= 'z' ? static_cast<unsigned>(middle - 'a') + 1 + random() % 25 : random();
    middle = static_cast<char>('a' + letter % 26);
    std::size_t count = 0;
    for (std::size_t at = body.find(candidate); at != std::string::npos && count < bestCount;
         at = body.find(candidate, at + 1))
      ++count;
    if (count < bestCount) {
      best = candidate;
      bestCount = count;
    }
  }
  return best;
}

// Makes `needle` occur once, at the end: it is written there, and every
// earlier occurrence gets its first byte replaced by `stand` (or `spare`
// where the needle starts with `stand`).
void placeOnce(std::string &buffer, const std::string &needle, char stand, char spare) {
  const std::size_t end = buffer.size() - needle.size();
  buffer.replace(end, needle.size(), needle);
  const char replacement = needle[0] == stand ? spare : stand;
  const std::string_view view(buffer);
  // A replacement may complete an occurrence that begins a little earlier.
  for (std::size_t at = view.find(needle); at < end;
       at = view.find(needle, at >= needle.size() ? at - needle.size() : 0))
    buffer[at] = replacement;
}

const Haystack &prepare(Corpus corpus, std::size_t m) {
  Haystack &h = haystackFor(corpus);
  if (h.m == m)
    return h;
  std::mt19937 random(static_cast<std::uint32_t>(m * 7919 + static_cast<unsigned>(corpus)));
  if (corpus == Corpus::English) {
    h.needle = englishNeedle(h.buffer, m, random);
    placeOnce(h.buffer, h.needle, 'x', 'z');
  } else {
    h.needle = randomBytes(m, static_cast<std::uint32_t>(m));
    placeOnce(h.buffer, h.needle, '\x01', '\x02');
  }
  h.m = m;
  return h;
}

const char *railgun(const Haystack &h) {
  return pixlib::Railgun_Swampshine_BailOut(
      const_cast<char *>(h.buffer.data()), const_cast<char *>(h.needle.data()),
      static_cast<std::uint32_t>(h.buffer.size()), static_cast<std::uint32_t>(h.needle.size()));
}

const char *glibcMemmem(const Haystack &h) {
  return static_cast<const char *>(
      ::memmem(h.buffer.data(), h.buffer.size(), h.needle.data(), h.needle.size()));
}

const char *horspool(const Haystack &h) {
  const char *first = h.buffer.data();
  const char *last = first + h.buffer.size();
  const char *hit =
      std::search(first, last, std::boyer_moore_horspool_searcher(h.needle.begin(), h.needle.end()));
  return hit == last ? nullptr : hit;
}

const char *stringViewFind(const Haystack &h) {
  const std::size_t at = std::string_view(h.buffer).find(h.needle);
  return at == std::string_view::npos ? nullptr : h.buffer.data() + at;
}

void runSearch(benchmark::State &state, Corpus corpus, std::size_t m,
               const char *(*search)(const Haystack &)) {
  const Haystack &h = prepare(corpus, m);
  const char *expected = h.buffer.data() + h.buffer.size() - m;
  if (corpus == Corpus::English) {
    std::string label = "\"" + h.needle + "\"";
    std::replace(label.begin(), label.end(), '\n', '/');
    state.SetLabel(label);
  }
  for (auto _ : state) {
    const char *hit = search(h);
    benchmark::DoNotOptimize(hit);
    if (hit != expected) {
      state.SkipWithError("found the needle somewhere else");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * h.buffer.size()));
}

} // namespace

int main(int argc, char **argv) {
  const std::pair<const char *, Corpus> corpora[] = {{"english", Corpus::English},
                                                     {"binary", Corpus::Binary}};
  const std::pair<const char *, const char *(*)(const Haystack &)> contenders[] = {
      {"Railgun", railgun},
      {"memmem", glibcMemmem},
      {"BMH searcher", horspool},
      {"string_view::find", stringViewFind}};
  for (const auto &[corpusName, corpus] : corpora)
    for (std::size_t m : kNeedleLengths)
      for (const auto &[name, search] : contenders)
        benchmark::RegisterBenchmark((std::string(corpusName) + "/" + std::to_string(m) + "/" + name).c_str(),
                                     [corpus = corpus, m, search = search](benchmark::State &state) {
                                       runSearch(state, corpus, m, search);
                                     })
            ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  pixbench::RatioReporter reporter("memmem");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
