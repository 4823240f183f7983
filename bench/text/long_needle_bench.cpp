// The fast substring search against glibc's memmem with a 256 KiB needle in
// 4 MiB of text, where preparing the needle weighs as much as the scan: a
// slice of prose, random bytes, and needles repeating a short period, whose
// primal substring is chosen only at the needle's end. Each needle occurs
// once, as the text's last bytes.
#include "bench_corpus.h"
#include "ratio_reporter.h"
#include "text/stringf.h"

#include <cstring>
#include <string>
#include <utility>

namespace {

constexpr std::size_t kTextSize = std::size_t{4} << 20;
constexpr std::size_t kNeedleSize = std::size_t{256} << 10;

struct Haystack {
  std::string text;
  std::string needle;
};

std::string repeated(const std::string &period, std::size_t size) {
  std::string bytes;
  while (bytes.size() < size)
    bytes += period;
  bytes.resize(size);
  return bytes;
}

// The text is `body` followed by the needle.
Haystack endingWith(std::string body, std::string needle) {
  body += needle;
  return {std::move(body), std::move(needle)};
}

// Prose and needles come from different seeds, so a needle occurs only
// where it is put.
Haystack proseSlice() {
  return endingWith(pixbench::englishLike(kTextSize - kNeedleSize, 1), pixbench::englishLike(kNeedleSize, 3));
}

Haystack randomBytes() {
  return endingWith(pixbench::randomBytes(kTextSize - kNeedleSize, 2), pixbench::randomBytes(kNeedleSize, 5));
}

// No stretch of a periodic needle is longer than its period and three bytes,
// so the choice goes on to the needle's end. 125 bytes with distinct quads
// make stretches of 128 bytes, one short of giving up.
Haystack periodic(const std::string &period) {
  return endingWith(pixbench::englishLike(kTextSize - kNeedleSize, 1), repeated(period, kNeedleSize));
}

const char *railgun(const Haystack &h) {
  return pixlib::Railgun_Swampshine_BailOut(
      const_cast<char *>(h.text.data()), const_cast<char *>(h.needle.data()),
      static_cast<std::uint32_t>(h.text.size()), static_cast<std::uint32_t>(h.needle.size()));
}

const char *glibcMemmem(const Haystack &h) {
  return static_cast<const char *>(::memmem(h.text.data(), h.text.size(), h.needle.data(), h.needle.size()));
}

void runSearch(benchmark::State &state, const Haystack &h, const char *(*search)(const Haystack &)) {
  const char *expected = h.text.data() + h.text.size() - h.needle.size();
  const auto primal = pixlib::detail::choosePrimal(reinterpret_cast<const unsigned char *>(h.needle.data()),
                                                   static_cast<std::uint32_t>(h.needle.size()));
  state.SetLabel("primal substring: " + std::to_string(primal.length) + " bytes at " +
                 std::to_string(primal.offset));
  for (auto _ : state) {
    const char *hit = search(h);
    benchmark::DoNotOptimize(hit);
    if (hit != expected) {
      state.SkipWithError("found the needle somewhere else");
      break;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * h.text.size()));
}

} // namespace

int main(int argc, char **argv) {
  static const std::pair<const char *, Haystack> haystacks[] = {
      {"prose slice", proseSlice()},
      {"random bytes", randomBytes()},
      {"period 7, prose", periodic(pixbench::englishLike(7, 7))},
      {"period 125, random bytes", periodic(pixbench::randomBytes(125, 7))}};
  const std::pair<const char *, const char *(*)(const Haystack &)> contenders[] = {{"Railgun", railgun},
                                                                                   {"memmem", glibcMemmem}};
  for (const auto &[row, haystack] : haystacks)
    for (const auto &[name, search] : contenders)
      benchmark::RegisterBenchmark((std::string("256 KiB needle/") + row + "/" + name).c_str(),
                                   [&haystack = haystack, search = search](benchmark::State &state) {
                                     runSearch(state, haystack, search);
                                   })
          ->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  pixbench::RatioReporter reporter("memmem");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}
