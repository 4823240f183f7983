/*
 * Checks the file readers against files written into a temporary folder. The readers covered are
 * the whole-file and line readers for text, the readers that turn bytes into bits and back, the
 * readers that map a file as floats, the movie hash, freadHuge and ReallocOrFree. The Reading
 * fixture writes named files, and unopenable() makes paths that fail for different reasons. Tests
 * of failure create these paths first and then switch to uid 65534 through ActingAsNobody, so the
 * locked file fails even in a root run. On failure the text and bit readers give empty results,
 * the mapping readers throw or print an error, and the hash gives 0.
 */
#include "files/reading.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <boost/interprocess/exceptions.hpp>

#include <cstring>
#include <filesystem>
#include <limits>
#include <malloc.h>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

using namespace pixlib;
namespace fs = std::filesystem;

namespace {

// What freadHuge is expected to return when it cannot read the requested total.
constexpr std::uint64_t kAllOnes = std::numeric_limits<std::uint64_t>::max();

// Fixed by the seed, so every run writes the same bytes; each byte is the low eight bits of one
// generator output.
std::string randomBytes(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string bytes(n, '\0');
  for (char &b : bytes)
    b = static_cast<char>(gen() & 0xFF);
  return bytes;
}

// The floats' in-memory bytes, the layout the mapping readers read back as floats.
std::string floatBytes(const std::vector<float> &values) {
  std::string bytes(values.size() * sizeof(float), '\0');
  std::memcpy(bytes.data(), values.data(), bytes.size());
  return bytes;
}

// Root reads a file whatever its mode; acting as nobody while a check runs
// lets the mode count.
class ActingAsNobody {
public:
  // Switches the effective uid only when it was 0. The real uid stays 0, which lets the destructor
  // switch back. A non-root run already lacks the right to read the locked file.
  ActingAsNobody() : wasRoot_(::geteuid() == 0) {
    if (wasRoot_) {
      EXPECT_EQ(::seteuid(65534), 0);
    }
  }
  ~ActingAsNobody() {
    if (wasRoot_) {
      EXPECT_EQ(::seteuid(0), 0);
    }
  }
  // A copy would switch back to root when it is destroyed, while the original is still in force.
  ActingAsNobody(const ActingAsNobody &) = delete;
  ActingAsNobody &operator=(const ActingAsNobody &) = delete;

private:
  bool wasRoot_;
};

class Reading : public ::testing::Test {
protected:
  // Lets uid 65534 pass through the folder, so each path of unopenable() fails for its own reason
  // rather than because of the folder's mode.
  void SetUp() override { fs::permissions(dir_.path(), fs::perms(0755)); }

  std::string write(const std::string &name, const std::string &content) {
    testing_support::writeFile(dir_ / name, content);
    return (dir_ / name).string();
  }

  // Paths that name no readable file, each failing in its own way. The
  // unreadable one only fails while ActingAsNobody is in force.
  std::vector<std::string> unopenable() {
    std::string locked = write("locked", "secret\n");
    fs::permissions(locked, fs::perms::none);
    fs::create_directory(dir_ / "folder");
    // In order: a name with no file, a path through a regular file as if it were a folder, a
    // folder, a file with no permissions, and the empty path.
    return {(dir_ / "missing").string(), write("file", "x") + "/inside", (dir_ / "folder").string(), locked,
            ""};
  }

  testing_support::TempDir dir_;
};

using TextReaders = Reading;

TEST_F(TextReaders, GiveTheWholeFile) {
  // The explicit length 12 keeps the NUL and the bytes after it; the last case is 1 MiB of random
  // bytes.
  const std::string cases[] = {"", "one line\n", "no final line feed", std::string("nul\0inside\n\n", 12),
                               randomBytes(1 << 20, 1)};
  for (const std::string &content : cases) {
    std::string path = write("text", content);
    SCOPED_TRACE(content.size());
    EXPECT_EQ(fileRead(path), content);
    EXPECT_EQ(stringFromFileText(path), content);
  }
}

// Every line feed ends a line, so a final line feed leaves an empty last line and an empty file
// gives one empty line; tabs and trailing blanks are kept.
TEST_F(TextReaders, CutLinesAtEveryLineFeed) {
  const struct {
    std::string content;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\nb\n", {"a", "b", ""}},
      {"a\nb", {"a", "b"}},
      {"", {""}},
      {"\n", {"", ""}},
      {"\n\nlast", {"", "", "last"}},
      {"tab\tand blank \n", {"tab\tand blank ", ""}},
      {std::string(100000, 'L') + "\nshort", {std::string(100000, 'L'), "short"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.content.substr(0, 20));
    EXPECT_EQ(fileReadAllLines(write("lines", c.content)), c.lines);
  }
}

TEST_F(TextReaders, GiveNothingForWhatCannotBeOpened) {
  std::vector<std::string> paths = unopenable();
  // Made only after unopenable(), since the files must be written as the original user.
  ActingAsNobody nobody;
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    EXPECT_EQ(fileRead(path), "");
    EXPECT_EQ(stringFromFileText(path), "");
    EXPECT_TRUE(fileReadAllLines(path).empty());
  }
}

using BitReaders = Reading;

// Each byte becomes eight digits, highest bit first, so 0xA0 gives 10100000. binToStr must turn
// the bits back into the same bytes.
TEST_F(BitReaders, TakeEachByteMostSignificantBitFirst) {
  const struct {
    std::string bytes;
    std::string digits;
  } cases[] = {
      {"\xA0", "10100000"},
      {std::string("\x80\x01", 2), "1000000000000001"},
      {std::string("\x00\xFF\x5A", 3), "000000001111111101011010"},
      {"", ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.digits);
    std::string path = write("bits", c.bytes);
    EXPECT_EQ(fileReadBinTostr(path.c_str()), c.digits);
    std::vector<bool> bits = fileReadBin(path.c_str());
    std::string fromBits;
    for (bool bit : bits)
      fromBits += bit ? '1' : '0';
    EXPECT_EQ(fromBits, c.digits);
    EXPECT_EQ(binToStr(bits), c.bytes);
  }
}

TEST_F(BitReaders, RoundTripEveryByteValue) {
  std::string all;
  for (int b = 0; b < 256; ++b)
    all += static_cast<char>(b);
  all += randomBytes(4096, 2);
  std::vector<bool> bits = fileReadBin(write("all", all).c_str());
  // Eight bits per byte, none dropped or added.
  EXPECT_EQ(bits.size(), all.size() * 8);
  EXPECT_EQ(binToStr(bits), all);
}

// binToStr packs each group of eight bits into a byte, first bit highest. A short last group lands
// in the high bits with zeros below, so {1, 1, 0} gives 0xC0 and nine bits give two bytes.
TEST(BinToStr, FillsTheHighBitsOfAShortLastGroup) {
  const struct {
    std::vector<bool> bits;
    std::string bytes;
  } cases[] = {
      {{}, ""},
      {{1}, "\x80"},
      {{1, 1, 0}, "\xC0"},
      {{0, 0, 0, 0, 0, 0, 0, 1}, "\x01"},
      {{1, 0, 0, 0, 0, 0, 0, 1, 1}, "\x81\x80"},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, std::string(2, '\0')},
  };
  for (auto c : cases) {
    SCOPED_TRACE(c.bits.size());
    EXPECT_EQ(binToStr(c.bits), c.bytes);
  }
}

TEST_F(BitReaders, GiveNothingForFilesWhoseBitsOverflowTheCount) {
  // 256 MiB hold 2^31 bits, one more than a signed 32-bit count takes. The
  // file is sparse: nothing of it is on disk.
  std::string path = write("huge", "");
  // 256 << 20 is 268435456 bytes, which is 2^31 bits; the size grows without data being written.
  fs::resize_file(path, std::uintmax_t{256} << 20);
  EXPECT_TRUE(fileReadBin(path.c_str()).empty());
  EXPECT_EQ(fileReadBinTostr(path.c_str()), "");
}

TEST_F(BitReaders, GiveNothingForWhatCannotBeOpened) {
  std::vector<std::string> paths = unopenable();
  ActingAsNobody nobody;
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(fileReadBin(path.c_str()).empty());
    EXPECT_EQ(fileReadBinTostr(path.c_str()), "");
  }
}

using MappedFloats = Reading;

const std::vector<float> kFloats = {0.5f, -1.25f, 3e10f, 7.0f};

// Only whole four-byte values count: 10 bytes give 2, and 3 * 4096 + 1 = 12289 bytes give 3072.
// The pointer is null only for the empty file.
TEST_F(MappedFloats, CountWholeValuesOnly) {
  const struct {
    std::size_t bytes;
    long long values;
  } cases[] = {{0, 0}, {3, 0}, {4, 1}, {10, 2}, {3 * 4096 + 1, 3072}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    // Each size its own file: the mappings fileMapRead keeps must not see
    // their file cut short.
    std::string path = write("floats" + std::to_string(c.bytes), randomBytes(c.bytes, 3));
    EXPECT_EQ(fileMapSize(path.c_str()), c.values);
    float *values = nullptr;
    EXPECT_EQ(fileMapRead(path.c_str(), values), c.values);
    EXPECT_EQ(values == nullptr, c.bytes == 0);
  }
}

TEST_F(MappedFloats, MappingOutlivesTheCallAndTheFile) {
  // 16 bytes of floats plus two stray bytes, 18 in all, which count as 4 values.
  std::string path = write("floats", floatBytes(kFloats) + "xy");
  float *values = nullptr;
  long long count = fileMapRead(path.c_str(), values);
  fs::remove(path);
  ASSERT_EQ(count, 4);
  // The values are read after the file was removed, so the mapping must stay open past the call.
  EXPECT_EQ(std::vector<float>(values, values + count), kFloats);
}

TEST_F(MappedFloats, EmptyFileMapsToNoValues) {
  std::string path = write("empty", "");
  float dummy = 1.0f;
  // Starts non-null, so the test sees fileMapRead set it to null.
  float *values = &dummy;
  EXPECT_EQ(fileMapRead(path.c_str(), values), 0);
  EXPECT_EQ(values, nullptr);
}

TEST_F(MappedFloats, UnopenableFilesRaise) {
  std::vector<std::string> paths = unopenable();
  ActingAsNobody nobody;
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    EXPECT_THROW(fileMapSize(path.c_str()), boost::interprocess::interprocess_exception);
    float dummy = 1.0f;
    float *values = &dummy;
    EXPECT_THROW(fileMapRead(path.c_str(), values), boost::interprocess::interprocess_exception);
    // A failing call leaves the out-pointer untouched.
    EXPECT_EQ(values, &dummy);
  }
}

// fileMapReadToEnd copies the values from index first to the end. A start equal to the count gives
// none without complaint. A start past the count, a negative start, or any unopenable path prints
// the error text to stdout and gives none, without throwing.
TEST_F(MappedFloats, ReadToEndCopiesTheTailOrReportsAnError) {
  const std::string error = "\nerror!!!! \n";
  std::string floats = write("floats", floatBytes(kFloats) + "xy");
  std::string empty = write("empty", "");
  std::vector<std::string> paths = unopenable();
  struct Case {
    std::string path;
    int first;
    std::vector<float> values;
    std::string output;
  };
  std::vector<Case> cases = {
      {floats, 0, kFloats, ""},
      {floats, 3, {7.0f}, ""},
      {floats, 4, {}, ""},
      {floats, 5, {}, error},
      {floats, -1, {}, error},
      {empty, 0, {}, ""},
      {empty, 1, {}, error},
  };
  for (const std::string &path : paths)
    cases.push_back({path, 0, {}, error});
  ActingAsNobody nobody;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path + " from " + std::to_string(c.first));
    // The error goes to stdout, so stdout is captured to be compared.
    testing::internal::CaptureStdout();
    std::vector<float> values = fileMapReadToEnd(c.path.c_str(), c.first);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output);
    EXPECT_EQ(values, c.values);
  }
}

using MovieHash = Reading;

// The hash as the header defines it, for files of every size, computed
// apart from the library.
const char kPythonHash[] = R"(import struct, sys
data = open(sys.argv[1], 'rb').read()
part = 65536
def padded(b): return b + bytes(part - len(b))
tail = data[len(data) - min(len(data), part):]
words = struct.unpack('<16384Q', padded(data[:part]) + padded(tail))
print((len(data) + sum(words)) % 2**64)
)";

// The sizes sit around 65536 and 131072, where the first and last 64 KiB parts overlap, meet or
// fall short and get zero-padded; 0 and 1 byte are the edge cases.
TEST_F(MovieHash, MatchesAnIndependentComputation) {
  std::string script = write("hash.py", kPythonHash);
  const std::size_t sizes[] = {200000, 65536, 65537, 131071, 131072, 65535, 100, 7, 1, 0};
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string path = write("film", randomBytes(size, static_cast<unsigned>(size)));
    std::string expected = testing_support::commandOutput("python3 " + script + " " + path);
    // Cast to unsigned because the script prints its sum modulo 2^64; the trailing line feed comes
    // from print.
    EXPECT_EQ(std::to_string(static_cast<std::uint64_t>(analizefileOSHahs(path.data()))) + "\n", expected);
  }
}

TEST_F(MovieHash, SmallFileCountsItsBytesAsBothParts) {
  // Two words, 1 and 2, are summed once for each part, and the size added.
  std::string path = write("small", std::string("\x01\0\0\0\0\0\0\0\x02\0\0\0\0\0\0\0", 16));
  // 16 for the size plus 2 * 3 for the two parts gives 22.
  EXPECT_EQ(analizefileOSHahs(path.data()), 16 + 2 * (1 + 2));
}

TEST_F(MovieHash, IsZeroForWhatCannotBeOpened) {
  std::vector<std::string> paths = unopenable();
  ActingAsNobody nobody;
  for (std::string &path : paths) {
    SCOPED_TRACE(path);
    // The hash is 0 for these paths rather than an exception.
    EXPECT_EQ(analizefileOSHahs(path.data()), 0);
  }
}

TEST_F(Reading, EveryReaderTakesAnyBytesAsAName) {
  const std::string content = floatBytes(kFloats) + "\nend";
  // The second name holds bytes that are not valid UTF-8, so every reader must take the name as
  // bytes.
  for (std::string name : {"plain.bin", "\xFF\xFE-not-utf8\x80.bin"}) {
    SCOPED_TRACE(name);
    std::string path = write(name, content);
    EXPECT_EQ(fileRead(path), content);
    EXPECT_EQ(stringFromFileText(path), content);
    std::vector<std::string> lines = fileReadAllLines(path);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "end");
    std::vector<bool> bits = fileReadBin(path.c_str());
    EXPECT_EQ(binToStr(bits), content);
    EXPECT_EQ(fileReadBinTostr(path.c_str()).size(), content.size() * 8);
    // The file holds 20 bytes, the four floats and "\nend", which make a fifth value.
    EXPECT_EQ(fileMapSize(path.c_str()), 5);
    float *values = nullptr;
    ASSERT_EQ(fileMapRead(path.c_str(), values), 5);
    EXPECT_EQ(values[1], kFloats[1]);
    // Values from index 1: the last three floats, which are checked, then the value made of
    // "\nend", which is left unchecked.
    std::vector<float> tail = fileMapReadToEnd(path.c_str(), 1);
    EXPECT_EQ(std::vector<float>(tail.begin(), tail.begin() + 3),
              std::vector<float>(kFloats.begin() + 1, kFloats.end()));
    EXPECT_NE(analizefileOSHahs(path.data()), 0);
  }
}

using FreadHuge = Reading;

// freadHuge reads total bytes in pieces of chunk bytes and returns the total, or kAllOnes when the
// file runs short or chunk is 0. A chunk bigger than the total still reads just the total, and a
// total of 0 reads nothing.
TEST_F(FreadHuge, ReadsTotalBytesAndNoMore) {
  const struct {
    std::size_t fileSize;
    std::uint64_t total, chunk, result;
  } cases[] = {
      {100000, 100000, 4096, 100000},
      {100000, 99999, 7, 99999},
      {100000, 100000, std::uint64_t{1} << 40, 100000},
      {100000, 1, 1, 1},
      {10, 0, 4, 0},
      {10, 20, 4, kAllOnes},
      {0, 1, 1, kAllOnes},
      {100, 50, 0, kAllOnes},
  };
  constexpr std::size_t kGuard = 64;
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.fileSize) + " bytes, total " + std::to_string(c.total) + ", chunk " +
                 std::to_string(c.chunk));
    std::string content = randomBytes(c.fileSize, 4);
    std::FILE *file = std::fopen(write("source", content).c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // kGuard bytes of 'G' follow the requested total; they must stay untouched whether the read
    // succeeds or fails.
    std::string buffer(c.total + kGuard, 'G');
    EXPECT_EQ(freadHuge(buffer.data(), 1, c.total, file, c.chunk), c.result);
    if (c.result == c.total) {
      EXPECT_EQ(buffer.substr(0, c.total), content.substr(0, c.total));
      // The file position must end exactly at the total, so no piece reads beyond it.
      EXPECT_EQ(std::ftell(file), static_cast<long>(c.total)) << "read past the total";
    }
    EXPECT_EQ(buffer.substr(c.total), std::string(kGuard, 'G'));
    std::fclose(file);
  }
}

TEST(ReallocOrFree, KeepsTheContentWhenResizing) {
  auto *block = static_cast<char *>(std::malloc(16));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "0123456789abcdef", 16);
  // Grows to 1 MiB and then shrinks to 4 bytes; the bytes that fit must survive both.
  block = static_cast<char *>(ReallocOrFree(block, 1 << 20));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block, 16), "0123456789abcdef");
  block = static_cast<char *>(ReallocOrFree(block, 4));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(std::string(block, 4), "0123");
  std::free(block);
}

TEST(ReallocOrFree, ZeroSizeFreesTheBlockOnce) {
  // A second free of the block would be caught by the allocator or the
  // address sanitizer.
  EXPECT_EQ(ReallocOrFree(std::malloc(32), 0), nullptr);
}

#if !defined(__SANITIZE_ADDRESS__) // it ends the process on an impossible size instead of failing
TEST(ReallocOrFree, FreesTheBlockWhenResizingFails) {
  // Bytes in use: uordblks for heap chunks plus hblkhd for blocks mapped on their own.
  auto inUse = [] {
    struct mallinfo2 info = ::mallinfo2();
    return info.uordblks + info.hblkhd;
  };
  // Large enough to be mapped on its own, whatever threshold the allocator
  // has reached, so its release shows at once.
  constexpr std::size_t kBlock = 64 << 20;
  void *block = std::malloc(kBlock);
  ASSERT_NE(block, nullptr);
  std::size_t before = inUse();
  // A size near the top of size_t cannot be allocated, so the call must fail, free the block and
  // return null; the bytes in use must then drop by at least the 64 MiB.
  EXPECT_EQ(ReallocOrFree(block, std::numeric_limits<std::size_t>::max() - 4096), nullptr);
  EXPECT_LE(inUse() + kBlock, before);
}
#endif

} // namespace
