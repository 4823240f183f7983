// The byte source minizip reads through: memory blocks and descriptors.
#include "zip_support.h"

#include "lufile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <limits>
#include <numeric>
#include <random>
#include <unistd.h>

namespace pixlib::testing {
namespace {

// Byte i holds the value i, so a read can be checked by value against the offset it came from.
std::vector<unsigned char> hundredBytes() {
  std::vector<unsigned char> bytes(100);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

// err starts at ZipArgs, so the expectation only passes if lufopen itself writes ZipOk; the
// returned source reads the vector's bytes, so the vector is kept alive by the caller for as long
// as the source is used.
LUFILE *memorySource(const std::vector<unsigned char> &bytes) {
  ZRESULT err = ZipArgs;
  LUFILE *f = lufopen(bytes.data(), static_cast<std::uint32_t>(bytes.size()), ZipSourceMemory, &err);
  EXPECT_EQ(err, ZipOk);
  return f;
}

TEST(UnzipByteSource, MemorySeeksFromEachOriginAndReadsWhatRemains) {
  const auto bytes = hundredBytes();
  LUFILE *f = memorySource(bytes);
  unsigned char got[20] = {};
  // Origins 0, 1 and 2 count from the start, the current position and the end, as with fseek: -10
  // from the end of 100 bytes lands on 90, and a 20-byte read then gets the 10 bytes that remain.
  ASSERT_EQ(lufseek(f, -10, 2), 0);
  EXPECT_EQ(luftell(f), 90);
  EXPECT_EQ(lufread(got, 1, 20, f), 10u);
  EXPECT_EQ(got[0], 90);
  EXPECT_EQ(got[9], 99);
  EXPECT_EQ(luftell(f), 100);

  // 4 from the start plus 6 from there gives 10; reading three items of two bytes moves to 16.
  ASSERT_EQ(lufseek(f, 4, 0), 0);
  ASSERT_EQ(lufseek(f, 6, 1), 0);
  EXPECT_EQ(lufread(got, 2, 3, f), 3u) << "counted in items of the given size";
  EXPECT_EQ(got[0], 10);

  // Origin 7 matches none of 0, 1 or 2: the call still returns 0 and the position stays at 16.
  EXPECT_EQ(lufseek(f, 50, 7), 0);
  EXPECT_EQ(luftell(f), 16) << "an unknown origin changes nothing";
  EXPECT_EQ(luferror(f), 0);
  EXPECT_EQ(lufclose(f), 0);
}

TEST(UnzipByteSource, MemoryPositionedOutsideTheBlockReadsNothing) {
  const auto bytes = hundredBytes();
  LUFILE *f = memorySource(bytes);
  unsigned char got[8] = {};
  // Each case first returns to 0, so -200 from the current position is -200; the four targets are
  // 500, -200, -1 and 101, all outside 0..100, where a seek succeeds but a read yields nothing.
  for (auto [offset, whence] : {std::pair{500, 0}, std::pair{-200, 1}, std::pair{-101, 2}, std::pair{1, 2}}) {
    ASSERT_EQ(lufseek(f, 0, 0), 0);
    ASSERT_EQ(lufseek(f, offset, whence), 0);
    EXPECT_EQ(lufread(got, 1, sizeof got, f), 0u) << offset << " from " << whence;
  }
  EXPECT_EQ(lufclose(f), 0);
}

TEST(UnzipByteSource, DescriptorPositionsAreRelativeToWhereItStarted) {
  TempFolder folder;
  std::string content(600, '\0');
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>(i % 256);
  writeFile(folder / "data", content);
  const int fd = ::open((folder / "data").c_str(), O_RDONLY);
  // The descriptor is positioned at 512 before lufopen, which records that as start_offset and
  // makes it position 0 of the source.
  ASSERT_EQ(::lseek(fd, 512, SEEK_SET), 512);
  ZRESULT err = ZipArgs;
  LUFILE *f = lufopen(&fd, 0, ZipSourceHandle, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(err, ZipOk);
  EXPECT_TRUE(f->can_seek);
  EXPECT_EQ(f->start_offset, 512u);
  EXPECT_EQ(luftell(f), 0);

  unsigned char got[8] = {};
  EXPECT_EQ(lufread(got, 1, 4, f), 4u);
  EXPECT_EQ(got[0], 512 % 256);
  EXPECT_EQ(luftell(f), 4);
  ASSERT_EQ(lufseek(f, 0, 0), 0);
  EXPECT_EQ(luftell(f), 0);
  EXPECT_EQ(lufread(got, 1, 1, f), 1u);
  EXPECT_EQ(got[0], 512 % 256) << "back at file position 512";
  // Of the 600 bytes, 88 lie past 512, so -4 from the end is 84; the 8-byte read then stops after
  // 4, the last being byte 599.
  ASSERT_EQ(lufseek(f, -4, 2), 0);
  EXPECT_EQ(luftell(f), 84);
  EXPECT_EQ(lufread(got, 1, 8, f), 4u);
  EXPECT_EQ(got[3], 599 % 256);
  // From 88, -2 leaves 86: of four two-byte items only one fits in the two bytes left.
  ASSERT_EQ(lufseek(f, -2, 1), 0);
  EXPECT_EQ(lufread(got, 2, 4, f), 1u) << "two bytes left, one item of two";
  EXPECT_EQ(lufseek(f, -1, 0), -1) << "before the start";
  // On a descriptor an unknown origin gives a nonzero result, unlike the memory source, which
  // returned 0.
  EXPECT_EQ(lufseek(f, 0, 3), 19);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 512) << "the caller's position is left alone";
  EXPECT_EQ(luferror(f), 0);
  EXPECT_EQ(lufclose(f), 0);
  EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "a caller's descriptor is not closed";
  ::close(fd);
}

// The descriptor side reads ahead in blocks; the memory side over the same
// bytes is the reference for every mix of seeks and short, straddling and
// long reads.
TEST(UnzipByteSource, DescriptorReadsMatchMemoryReads) {
  TempFolder folder;
  std::string content(3 * 4096 + 1000, '\0');
  for (std::size_t i = 0; i < content.size(); ++i)
    content[i] = static_cast<char>((i * 31 + i / 4096) % 256);
  writeFile(folder / "data", std::string(512, 'J') + content);
  const int fd = ::open((folder / "data").c_str(), O_RDONLY);
  ASSERT_EQ(::lseek(fd, 512, SEEK_SET), 512);
  ZRESULT err = ZipArgs;
  LUFILE *file = lufopen(&fd, 0, ZipSourceHandle, &err);
  LUFILE *memory = lufopen(content.data(), static_cast<std::uint32_t>(content.size()), ZipSourceMemory, &err);
  // A fixed seed keeps the 2000 steps the same on every run; lengths up to 8999 exceed what
  // remains of the 13288 bytes, so reads past the end are compared too.
  std::mt19937 random(5);
  std::vector<unsigned char> a(9000), b(9000);
  for (int step = 0; step < 2000; ++step) {
    if (random() % 3 == 0) {
      const auto offset = static_cast<std::int32_t>(random() % content.size());
      ASSERT_EQ(lufseek(file, offset, 0), 0);
      ASSERT_EQ(lufseek(memory, offset, 0), 0);
    }
    const std::size_t length = random() % 2 ? random() % 64 : random() % a.size();
    const std::size_t fromFile = lufread(a.data(), 1, length, file);
    ASSERT_EQ(fromFile, lufread(b.data(), 1, length, memory)) << "step " << step;
    ASSERT_TRUE(std::equal(a.begin(), a.begin() + fromFile, b.begin())) << "step " << step;
    ASSERT_EQ(luftell(file), luftell(memory));
  }
  lufclose(file);
  lufclose(memory);
  ::close(fd);
}

TEST(UnzipByteSource, DescriptorPositionsGoPastFourGiB) {
  TempFolder folder;
  // A sparse file: four bytes 5 GiB in, the descriptor starting 3 GiB in.
  constexpr std::uint64_t kStart = std::uint64_t{3} << 30;
  // The four bytes sit at 5 GiB + 3 in the file, and the file ends right after them; relative to
  // the 3 GiB start they are at 2 GiB + 3, past what a signed 32-bit offset holds.
  constexpr std::uint64_t kFar = (std::uint64_t{5} << 30) + 3;
  const int fd = ::open((folder / "far").c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_EQ(::pwrite(fd, "far!", 4, static_cast<off_t>(kFar)), 4);
  ASSERT_EQ(::lseek(fd, static_cast<off_t>(kStart), SEEK_SET), static_cast<off_t>(kStart));
  ZRESULT err = ZipArgs;
  LUFILE *f = lufopen(&fd, 0, ZipSourceHandle, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->start_offset, kStart);
  constexpr std::int64_t kRelative = kFar - kStart;
  ASSERT_EQ(lufseek(f, kRelative, 0), 0);
  EXPECT_EQ(luftell(f), kRelative);
  char got[8] = {};
  EXPECT_EQ(lufread(got, 1, sizeof got, f), 4u);
  EXPECT_EQ(std::string(got, 4), "far!");
  ASSERT_EQ(lufseek(f, -4, 2), 0);
  EXPECT_EQ(luftell(f), kRelative) << "from the end";
  // lufreadat reads at a given position, here kRelative + 2, and leaves the position after its
  // bytes, at kRelative + 4, which the failed seek below keeps.
  EXPECT_EQ(lufreadat(got, 2, kRelative + 2, f), 2u);
  EXPECT_EQ(std::string(got, 2), "r!");
  EXPECT_EQ(lufseek(f, std::numeric_limits<std::int64_t>::max(), 1), -1) << "past 2^63";
  EXPECT_EQ(luftell(f), kRelative + 4) << "a failed seek stays put";
  EXPECT_EQ(lufclose(f), 0);
  ::close(fd);
}

TEST(UnzipByteSource, PipeCannotSeekAndFailedReadsAreReported) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ASSERT_EQ(::write(ends[1], "pipe", 4), 4);
  ZRESULT err = ZipArgs;
  LUFILE *reader = lufopen(&ends[0], 0, ZipSourceHandle, &err);
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(reader->can_seek);
  EXPECT_EQ(luftell(reader), 0);
  // A pipe cannot seek, so lufseek returns a nonzero code, and luftell stays 0 even after the
  // read.
  EXPECT_EQ(lufseek(reader, 0, 0), 29);
  char got[4] = {};
  EXPECT_EQ(lufread(got, 1, 4, reader), 4u) << "read in order all the same";
  EXPECT_EQ(std::string(got, 4), "pipe");
  EXPECT_EQ(luftell(reader), 0);
  EXPECT_EQ(lufclose(reader), 0);

  // Reading from the write end fails.
  LUFILE *writer = lufopen(&ends[1], 0, ZipSourceHandle, &err);
  EXPECT_EQ(lufread(got, 1, 4, writer), 0u);
  EXPECT_EQ(luferror(writer), 1);
  EXPECT_EQ(lufclose(writer), 0);
  ::close(ends[0]);
  ::close(ends[1]);
}

TEST(UnzipByteSource, OpeningByNameOwnsTheDescriptor) {
  TempFolder folder;
  writeFile(folder / "data", "abc");
  ZRESULT err = ZipArgs;
  LUFILE *f = lufopen((folder / "data").c_str(), 0, ZipSourceName, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(err, ZipOk);
  // A source opened by name holds its own descriptor and lufclose closes it, so F_GETFD on the old
  // number fails.
  EXPECT_TRUE(f->owns_handle);
  const int fd = f->handle;
  EXPECT_EQ(lufclose(f), 0);
  EXPECT_EQ(::fcntl(fd, F_GETFD), -1);
}

TEST(UnzipByteSource, RefusesWhatItCannotOpen) {
  TempFolder folder;
  ZRESULT err = ZipOk;
  EXPECT_EQ(lufopen((folder / "missing").c_str(), 0, ZipSourceName, &err), nullptr);
  EXPECT_EQ(err, ZipNoFile);
  const char block[4] = {};
  // 4 is none of the source kinds the other calls use, so lufopen refuses it with ZipArgs, as it
  // does a null memory block.
  EXPECT_EQ(lufopen(block, 4, 4, &err), nullptr);
  EXPECT_EQ(err, ZipArgs);
  EXPECT_EQ(lufopen(nullptr, 4, ZipSourceMemory, &err), nullptr);
  EXPECT_EQ(err, ZipArgs);
  EXPECT_EQ(lufclose(nullptr), -1);
}

} // namespace
} // namespace pixlib::testing
