// Archives and entries beyond 2 GiB, and beyond 4 GiB with zip64. The
// archives are sparse files (see sparse_archive.h), so each test costs a few
// seconds and little disk; only the extraction of the 3 GiB entry writes
// gigabytes, to a file that is removed afterwards.
#include "sparse_archive.h"
#include "zip_support.h"

#include "unzip/unzip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixlib::testing {
namespace {

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;
const std::string kAfter = "the entry after the large one";

enum class Source { File, Descriptor, Memory };

// The archive file mapped read-only, for opening it as a memory block.
class MappedFile {
public:
  explicit MappedFile(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info;
    if (fd >= 0 && ::fstat(fd, &info) == 0) {
      size_ = static_cast<std::size_t>(info.st_size);
      data_ = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    }
    if (fd >= 0)
      ::close(fd);
  }
  ~MappedFile() {
    if (data_ != MAP_FAILED)
      ::munmap(data_, size_);
  }
  MappedFile(const MappedFile &) = delete;
  MappedFile &operator=(const MappedFile &) = delete;
  const void *data() const { return data_ == MAP_FAILED ? nullptr : data_; }
  std::size_t size() const { return size_; }

private:
  void *data_ = MAP_FAILED;
  std::size_t size_ = 0;
};

// Reads entry `index` of `size` bytes of marked zeros in pieces of `piece`
// bytes; empty when every piece held its markers and the last one, and only
// it, gave ZipOk.
std::string readMarkedZerosInPieces(HZIP hz, int index, std::uint64_t size, std::uint32_t piece) {
  std::unique_ptr<char[]> buffer(new char[piece]);
  for (std::uint64_t done = 0; done < size;) {
    const ZRESULT result = UnzipItem(hz, index, buffer.get(), piece);
    const std::string at = " at " + std::to_string(done);
    if (result != ZipMore && result != ZipOk)
      return "the piece" + at + " gave " + std::to_string(result);
    const std::uint64_t got = std::min<std::uint64_t>(piece, size - done);
    const std::string problem = misplacedMarker(buffer.get(), done, static_cast<std::size_t>(got));
    if (!problem.empty())
      return problem + " in the piece" + at;
    done += got;
    if ((result == ZipOk) != (done == size))
      return "the piece" + at + " gave " + std::to_string(result);
  }
  return {};
}

// 2.5 GB of stored zeros and a small entry behind them, without zip64: the
// offsets and the size cross 2^31 but fit 32-bit fields.
class UnzipPastTwoGiB : public ::testing::TestWithParam<Source> {
protected:
  static constexpr std::uint64_t kBigSize = 2'500'000'000;
  // The descriptor starts past 4 GiB into its file.
  static constexpr std::uint64_t kDescriptorStart = 5 * kGiB;

  void SetUp() override {
    const std::uint64_t start = GetParam() == Source::Descriptor ? kDescriptorStart : 0;
    SparseArchive archive(path_, start);
    archive.addStoredZeros("big.bin", kBigSize);
    archive.addStored("after.txt", kAfter);
    archive.finish();
  }

  void TearDown() override {
    if (hz_ != nullptr) {
      EXPECT_EQ(CloseZipU(hz_), ZipOk);
    }
    if (fd_ >= 0)
      ::close(fd_);
  }

  HZIP open() {
    switch (GetParam()) {
    case Source::File:
      hz_ = OpenZip(path_.c_str(), nullptr);
      break;
    case Source::Descriptor:
      fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
      EXPECT_EQ(::lseek(fd_, static_cast<off_t>(kDescriptorStart), SEEK_SET), static_cast<off_t>(kDescriptorStart));
      hz_ = OpenZipHandle(fd_, nullptr);
      break;
    case Source::Memory:
      mapped_ = std::make_unique<MappedFile>(path_);
      hz_ = OpenZip(mapped_->data(), static_cast<std::uint32_t>(mapped_->size()), nullptr);
      break;
    }
    EXPECT_EQ(lasterrorU, ZipOk);
    return hz_;
  }

  TempFolder folder_;
  const std::string path_ = folder_ / "big.zip";
  HZIP hz_ = nullptr;
  int fd_ = -1;
  std::unique_ptr<MappedFile> mapped_;
};

TEST_P(UnzipPastTwoGiB, ListsAndReadsEveryEntry) {
  HZIP hz = open();
  ASSERT_NE(hz, nullptr);
  ZIPENTRY ze;
  ASSERT_EQ(GetZipItem(hz, -1, &ze), ZipOk);
  EXPECT_EQ(ze.index, 2);
  ASSERT_EQ(GetZipItem(hz, 0, &ze), ZipOk);
  EXPECT_STREQ(ze.name, "big.bin");
  EXPECT_EQ(ze.size, kBigSize);
  EXPECT_EQ(ze.packed_size, kBigSize);

  int after = -1;
  ASSERT_EQ(FindZipItem(hz, "after.txt", false, &after, &ze), ZipOk);
  EXPECT_EQ(after, 1);
  ZRESULT result = ZipFlate;
  EXPECT_EQ(unzipToString(hz, after, 7, &result), kAfter);
  EXPECT_EQ(result, ZipOk);
  ASSERT_EQ(UnzipItem(hz, after, (folder_ / "after.txt").c_str()), ZipOk);
  EXPECT_EQ(readFile(folder_ / "after.txt"), kAfter);

  EXPECT_EQ(readMarkedZerosInPieces(hz, 0, kBigSize, 64 << 20), "");
}

std::string sourceName(const ::testing::TestParamInfo<Source> &info) {
  static const char *const kNames[] = {"File", "Descriptor", "Memory"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Unzip, UnzipPastTwoGiB, ::testing::Values(Source::File, Source::Descriptor, Source::Memory),
                         sourceName);

TEST(UnzipPastFourGiB, Zip64SizesAndOffsets) {
  constexpr std::uint64_t kHugeSize = 4 * kGiB + kGiB / 2;
  TempFolder folder;
  const std::string path = folder / "huge.zip";
  {
    SparseArchive archive(path);
    archive.addStoredZeros("huge.bin", kHugeSize);
    archive.addStored("after.txt", kAfter);
    archive.finish();
  }
  HZIP hz = OpenZip(path.c_str(), nullptr);
  ASSERT_NE(hz, nullptr) << lasterrorU;
  ZIPENTRY ze;
  ASSERT_EQ(GetZipItem(hz, 0, &ze), ZipOk);
  EXPECT_EQ(ze.size, kHugeSize);
  EXPECT_EQ(ze.packed_size, kHugeSize);
  ZRESULT result = ZipFlate;
  EXPECT_EQ(unzipToString(hz, indexOf(hz, "after.txt"), 64, &result), kAfter);
  EXPECT_EQ(result, ZipOk);
  // The reader checks the CRC over all 4.5 GiB, markers included: data read
  // from the wrong place gives ZipCorrupt.
  const int sink = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(sink, 0);
  EXPECT_EQ(UnzipItemHandle(hz, 0, sink), ZipOk);
  ::close(sink);
  CloseZipU(hz);
}

// 3 GiB of zeros deflated to some 14 MB, written with zip64 fields although
// 32-bit ones would do.
class UnzipThreeGiBEntry : public ::testing::Test {
protected:
  static constexpr std::uint64_t kSize = 3 * kGiB;

  void SetUp() override {
    {
      SparseArchive archive(folder_ / "deflated.zip");
      archive.addDeflatedZeros("zeros.bin", kSize, true);
      archive.finish();
    }
    hz_ = OpenZip((folder_ / "deflated.zip").c_str(), nullptr);
    ASSERT_NE(hz_, nullptr) << lasterrorU;
    ZIPENTRY ze;
    ASSERT_EQ(GetZipItem(hz_, 0, &ze), ZipOk);
    EXPECT_EQ(ze.size, kSize);
    EXPECT_LT(ze.packed_size, kSize / 100);
  }

  void TearDown() override { CloseZipU(hz_); }

  TempFolder folder_;
  HZIP hz_ = nullptr;
};

TEST_F(UnzipThreeGiBEntry, ExtractsToAFile) {
  const std::string target = folder_ / "zeros.bin";
  ASSERT_EQ(UnzipItem(hz_, 0, target.c_str()), ZipOk);
  const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  struct stat info;
  ASSERT_EQ(::fstat(fd, &info), 0);
  EXPECT_EQ(static_cast<std::uint64_t>(info.st_size), kSize);
  for (std::uint64_t at = 0; at < kSize; at += kMarkerStep) {
    char piece[2 * kMarkerSize];
    ASSERT_EQ(::pread(fd, piece, sizeof piece, static_cast<off_t>(at)), static_cast<ssize_t>(sizeof piece));
    EXPECT_EQ(misplacedMarker(piece, at, sizeof piece), "");
  }
  ::close(fd);
}

TEST_F(UnzipThreeGiBEntry, ExtractsIntoOneBuffer) {
  std::unique_ptr<char[]> buffer(new char[kSize]);
  EXPECT_EQ(UnzipItem(hz_, 0, buffer.get(), static_cast<std::uint32_t>(kSize)), ZipOk);
  EXPECT_EQ(misplacedMarker(buffer.get(), 0, kSize), "");
}

} // namespace
} // namespace pixlib::testing
