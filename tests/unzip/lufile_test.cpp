// The byte source minizip reads through: memory blocks and descriptors.
#include "zip_support.h"

#include "unzip/lufile.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <numeric>
#include <unistd.h>

namespace pixlib::testing {
namespace {

std::vector<unsigned char> hundredBytes() {
  std::vector<unsigned char> bytes(100);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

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
  ASSERT_EQ(lufseek(f, -10, 2), 0);
  EXPECT_EQ(luftell(f), 90);
  EXPECT_EQ(lufread(got, 1, 20, f), 10u);
  EXPECT_EQ(got[0], 90);
  EXPECT_EQ(got[9], 99);
  EXPECT_EQ(luftell(f), 100);

  ASSERT_EQ(lufseek(f, 4, 0), 0);
  ASSERT_EQ(lufseek(f, 6, 1), 0);
  EXPECT_EQ(lufread(got, 2, 3, f), 3u) << "counted in items of the given size";
  EXPECT_EQ(got[0], 10);

  EXPECT_EQ(lufseek(f, 50, 7), 0);
  EXPECT_EQ(luftell(f), 16) << "an unknown origin changes nothing";
  EXPECT_EQ(luferror(f), 0);
  EXPECT_EQ(lufclose(f), 0);
}

TEST(UnzipByteSource, MemoryPositionedOutsideTheBlockReadsNothing) {
  const auto bytes = hundredBytes();
  LUFILE *f = memorySource(bytes);
  unsigned char got[8] = {};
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
  ASSERT_EQ(::lseek(fd, 512, SEEK_SET), 512);
  ZRESULT err = ZipArgs;
  LUFILE *f = lufopen(&fd, 0, ZipSourceHandle, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(err, ZipOk);
  EXPECT_TRUE(f->can_seek);
  EXPECT_EQ(f->start_offset, 512u);
  EXPECT_EQ(luftell(f), 0);

  unsigned char got[4] = {};
  EXPECT_EQ(lufread(got, 1, 4, f), 4u);
  EXPECT_EQ(got[0], 512 % 256);
  ASSERT_EQ(lufseek(f, 0, 0), 0);
  EXPECT_EQ(::lseek(fd, 0, SEEK_CUR), 512);
  ASSERT_EQ(lufseek(f, -4, 2), 0);
  EXPECT_EQ(luftell(f), 84);
  EXPECT_EQ(lufseek(f, 0, 3), 19);
  EXPECT_EQ(luferror(f), 0);
  EXPECT_EQ(lufclose(f), 0);
  EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "a caller's descriptor is not closed";
  ::close(fd);
}

TEST(UnzipByteSource, PipeCannotSeekAndFailedReadsAreReported) {
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ZRESULT err = ZipArgs;
  LUFILE *reader = lufopen(&ends[0], 0, ZipSourceHandle, &err);
  ASSERT_NE(reader, nullptr);
  EXPECT_FALSE(reader->can_seek);
  EXPECT_EQ(luftell(reader), 0);
  EXPECT_EQ(lufseek(reader, 0, 0), 29);
  EXPECT_EQ(lufclose(reader), 0);

  // Reading from the write end fails.
  LUFILE *writer = lufopen(&ends[1], 0, ZipSourceHandle, &err);
  unsigned char got[4];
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
  EXPECT_EQ(lufopen(block, 4, 4, &err), nullptr);
  EXPECT_EQ(err, ZipArgs);
  EXPECT_EQ(lufopen(nullptr, 4, ZipSourceMemory, &err), nullptr);
  EXPECT_EQ(err, ZipArgs);
  EXPECT_EQ(lufclose(nullptr), -1);
}

} // namespace
} // namespace pixlib::testing
