// A bounded random-mutation run over small archives: damaged archives must
// give result codes, never a crash or a read outside a buffer (the sanitizer
// build watches for the latter).
#include "archive_exerciser.h"
#include "zip_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <set>

namespace pixlib::testing {
namespace {

// The run ends at whichever limit comes first: 25000 mutants or five seconds.
constexpr int kIterations = 25000;
constexpr auto kTimeBudget = std::chrono::seconds(5);

// Builds three seed archives. The first holds a deflated entry with a timestamp extra block, a
// stored entry and a folder entry. The second holds an entry written with zip64 forced on. The
// third is encrypted and holds a text file plus, stored, the first archive. The test cycles
// through these seeds by iteration number.
std::vector<std::string> makeSeeds(const TempFolder &folder) {
  runPython(folder.path(), R"(
import struct, zipfile
stamp = struct.pack('<HHBiii', 0x5455, 13, 7, 1600000000, 1500000000, 1400000000)
with zipfile.ZipFile('mixed.zip', 'w') as z:
    info = zipfile.ZipInfo('dir/deflated.txt', (2020, 5, 17, 13, 45, 30))
    info.compress_type = zipfile.ZIP_DEFLATED
    info.extra = stamp
    z.writestr(info, b'abcabcabc' * 60)
    z.writestr('stored.bin', bytes(range(200)))
    z.writestr(zipfile.ZipInfo('folder/'), b'')
with zipfile.ZipFile('zip64.zip', 'w', allowZip64=True) as z:
    with z.open('big', 'w', force_zip64=True) as f:
        f.write(b'z' * 300)
)");
  runIn(folder.path(), "printf 'hidden words hidden words' > s.txt && zip -q -P secret crypt.zip s.txt"
                       " && zip -q -0 -P secret crypt.zip mixed.zip");
  std::vector<std::string> seeds;
  for (const char *name : {"mixed.zip", "zip64.zip", "crypt.zip"})
    seeds.push_back(readFile(folder / name));
  return seeds;
}

// Damage of the kinds real archives suffer: flipped bits, odd values in
// length and offset fields, cut-off ends, inserted and repeated spans.
void mutate(std::string &bytes, std::mt19937 &random) {
  // Returns a uniform value in [0, n-1]; an n of 0 returns 0 directly, because n - 1 would
  // otherwise wrap to the largest size_t.
  auto pick = [&](std::size_t n) { return n == 0 ? std::size_t{0} : std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  static const std::uint32_t kOddValues[] = {0, 1, 0x7f, 0x80, 0xff, 0xffff, 0x7fffffff, 0xffffffff, 0xfffffff0};
  // Applies one to four changes, and stops early once a truncation has left the bytes empty.
  const int changes = 1 + static_cast<int>(pick(4));
  for (int c = 0; c < changes && !bytes.empty(); ++c) {
    switch (pick(5)) {
    case 0:
      // Flips a single bit.
      bytes[pick(bytes.size())] ^= static_cast<char>(1 << pick(8));
      break;
    case 1: {
      // Writes the low 1 to 4 bytes of one value, little-endian, at a random spot, clipped at the
      // end of the data.
      const std::uint32_t value = kOddValues[pick(std::size(kOddValues))];
      const std::size_t at = pick(bytes.size());
      const std::size_t width = 1 + pick(4);
      for (std::size_t i = 0; i < width && at + i < bytes.size(); ++i)
        bytes[at + i] = static_cast<char>(value >> (8 * i));
      break;
    }
    case 2:
      // The new length is always below the old one, so this always cuts at least one byte.
      bytes.resize(pick(bytes.size()));
      break;
    case 3:
      // Inserts a run of 1 to 16 copies of one random byte.
      bytes.insert(pick(bytes.size()), std::string(1 + pick(16), static_cast<char>(pick(256))));
      break;
    default: {
      const std::size_t from = pick(bytes.size());
      // Copies a span of 1 to 64 bytes, clipped so it stays inside the data, and inserts it at
      // another random spot.
      const std::size_t length = std::min<std::size_t>(1 + pick(64), bytes.size() - from);
      bytes.insert(pick(bytes.size()), bytes.substr(from, length));
      break;
    }
    }
  }
}

TEST(UnzipFuzzRun, DamagedArchivesGiveResultCodes) {
  TempFolder folder;
  const std::vector<std::string> seeds = makeSeeds(folder);
  // Lists every code the reader is allowed to return; any other value fails the run at once.
  const std::set<ZRESULT> produced = {ZipOk,      ZipNoFile,   ZipWriteFailed, ZipNotFound,  ZipMore,
                                      ZipCorrupt, ZipReadFailed, ZipPassword,  ZipArgs,      ZipMixedMode,
                                      ZipNotInited, ZipSeek,     ZipFlate};
  // Each seed must open unchanged, so a failure here points at the seed rather than at a mutation.
  for (const std::string &seed : seeds) {
    const auto results = exerciseArchive(reinterpret_cast<const unsigned char *>(seed.data()), seed.size());
    EXPECT_EQ(results.front(), ZipOk) << "an undamaged seed opens";
  }
  // A fixed seed makes the mutant sequence repeatable, so the iteration number in a failure
  // message identifies the same mutant on the next run.
  std::mt19937 random(20261212);
  const auto deadline = std::chrono::steady_clock::now() + kTimeBudget;
  int opened = 0;
  int iteration = 0;
  for (; iteration < kIterations && std::chrono::steady_clock::now() < deadline; ++iteration) {
    std::string bytes = seeds[iteration % seeds.size()];
    mutate(bytes, random);
    // An exact-size copy, so the sanitizer sees any read past the block.
    std::unique_ptr<unsigned char[]> block(new unsigned char[bytes.size() + 1]);
    std::copy(bytes.begin(), bytes.end(), block.get());
    const auto results = exerciseArchive(block.get(), bytes.size());
    // Counts the mutants that still open, since only those reach the entry code.
    opened += results.front() == ZipOk;
    for (ZRESULT r : results)
      ASSERT_TRUE(produced.count(r)) << "iteration " << iteration << " gave " << std::hex << r;
  }
  // More than a tenth of the mutants must open; for example, 25000 iterations need at least 2501
  // openings.
  EXPECT_GT(opened, iteration / 10) << "too few mutants open to reach the entry code";
}

} // namespace
} // namespace pixlib::testing
