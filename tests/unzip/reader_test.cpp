// The handle API over real archives, opened from a file, from a descriptor
// positioned at offset 512 and from memory.
#include "test_archives.h"
#include "zip_support.h"

#include "pkware.h"
#include "tunzip.h"
#include "unzip/unzip.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace pixlib::testing {
namespace {

enum class Source { File, Descriptor, Memory };

// Every test runs once per source of archive bytes, against two archives built once for the whole
// suite; each test gets its own output folder, and every handle and descriptor it opens is
// recorded for TearDown.
class ReaderTest : public ::testing::TestWithParam<Source> {
protected:
  // Both archives are built once in one shared folder, since every test and every source only
  // reads them; TearDownTestSuite deletes that folder.
  static void SetUpTestSuite() {
    archives_ = new TempFolder;
    infozip_ = makeInfoZipArchive(archives_->path());
    python_ = makePythonArchive(archives_->path());
  }

  static void TearDownTestSuite() { delete archives_; }

  // Each handle must close with ZipOk, and each descriptor handed to OpenZipHandle must still be
  // open afterwards, since the library must not close a caller's descriptor; the test closes it
  // itself.
  void TearDown() override {
    for (HZIP hz : open_)
      EXPECT_EQ(CloseZipU(hz), ZipOk);
    for (int fd : fds_) {
      EXPECT_NE(::fcntl(fd, F_GETFD), -1) << "the caller's descriptor was closed";
      ::close(fd);
    }
  }

  HZIP open(const std::string &archive, const char *password = nullptr) {
    HZIP hz = nullptr;
    switch (GetParam()) {
    case Source::File:
      hz = OpenZip(archive.c_str(), password);
      break;
    case Source::Descriptor: {
      // Each call writes its own copy, numbered by how many descriptors exist so far, with 512
      // junk bytes in front; the descriptor is left at 512, so the archive must be read relative
      // to that position.
      const std::string shifted = out_ / ("shifted" + std::to_string(fds_.size()) + ".zip");
      writeFile(shifted, std::string(512, 'J') + readFile(archive));
      fds_.push_back(::open(shifted.c_str(), O_RDONLY));
      ::lseek(fds_.back(), 512, SEEK_SET);
      hz = OpenZipHandle(fds_.back(), password);
      break;
    }
    case Source::Memory:
      // The bytes live in heap strings owned by bytes_, so the pointer given to OpenZip stays
      // valid while the handle is open, even when the vector grows.
      bytes_.push_back(std::make_unique<std::string>(readFile(archive)));
      hz = OpenZip(bytes_.back()->data(), static_cast<std::uint32_t>(bytes_.back()->size()), password);
      break;
    }
    EXPECT_NE(hz, nullptr);
    EXPECT_EQ(lasterrorU, ZipOk);
    if (hz != nullptr) {
      open_.push_back(hz);
      // Relative names given to UnzipItem are then resolved under out_, which the extraction tests
      // rely on.
      EXPECT_EQ(SetUnzipBaseDir(hz, out_.path().c_str()), ZipOk);
    }
    return hz;
  }

  ZIPENTRY entry(HZIP hz, const char *name) {
    ZIPENTRY ze{};
    // A missing name fails the expectation but still returns a zeroed entry, so the test goes on.
    EXPECT_EQ(FindZipItem(hz, name, false, nullptr, &ze), ZipOk) << name;
    return ze;
  }

  static inline TempFolder *archives_ = nullptr;
  static inline std::string infozip_;
  static inline std::string python_;
  EnvGuard zone_{"TZ", kTestZone};
  TempFolder out_;
  std::vector<int> fds_;
  std::vector<std::unique_ptr<std::string>> bytes_;
  std::vector<HZIP> open_;
};

TEST_P(ReaderTest, SummaryAndIndexLimits) {
  HZIP hz = open(python_);
  ZIPENTRY ze;
  // Index -1 gives a summary whose index is the entry count, 7, with an empty name, zero size and
  // zero time; valid indices are 0 to 6, and -2, 7 and 1000 give ZipArgs and also set lasterrorU.
  ASSERT_EQ(GetZipItem(hz, -1, &ze), ZipOk);
  EXPECT_EQ(ze.index, 7);
  EXPECT_STREQ(ze.name, "");
  EXPECT_EQ(ze.size, 0u);
  EXPECT_EQ(ze.modify_time, 0u);
  for (int bad : {-2, 7, 1000}) {
    EXPECT_EQ(GetZipItem(hz, bad, &ze), ZipArgs) << bad;
    EXPECT_EQ(lasterrorU, ZipArgs);
  }
}

// Entries without an extended timestamp take all three times from the DOS time; an entry whose
// mode has no write bits, or that carries the DOS read-only bit, gets 0x21, one more than the 0x20
// of ordinary files, and the folder gets 0x30.
TEST_P(ReaderTest, RecordsFromUnixAndDosHosts) {
  HZIP hz = open(python_);
  const FILETIME dosTime = timet2filetime(kPythonDosTime);
  struct Case {
    const char *name;
    std::uint32_t attributes;
    std::uint32_t size;
  } cases[] = {
      {"big.bin", 0x20, 40000}, {"mode644.txt", 0x20, 2}, {"mode444.txt", 0x21, 2},
      {"folder/", 0x30, 0},     {"dosattr.txt", 0x21, 3}, {"empty.txt", 0x20, 0},
  };
  for (const Case &c : cases) {
    const ZIPENTRY ze = entry(hz, c.name);
    EXPECT_STREQ(ze.name, c.name);
    EXPECT_EQ(ze.attributes, c.attributes) << c.name;
    EXPECT_EQ(ze.size, c.size) << c.name;
    EXPECT_EQ(ze.modify_time, dosTime) << c.name;
    EXPECT_EQ(ze.access_time, dosTime) << c.name;
    EXPECT_EQ(ze.create_time, dosTime) << c.name;
  }
  // utonly.txt has an extended timestamp with only a modification time, so access and creation
  // fall back to the DOS time.
  const ZIPENTRY stamped = entry(hz, "utonly.txt");
  EXPECT_EQ(stamped.modify_time, timet2filetime(kUtOnlyModified));
  EXPECT_EQ(stamped.access_time, dosTime);
  EXPECT_EQ(stamped.create_time, dosTime);
}

TEST_P(ReaderTest, InfoZipRecordsAndExtendedTimestamps) {
  HZIP hz = open(infozip_);
  const ZIPENTRY deflated = entry(hz, "dir/deflated.txt");
  EXPECT_EQ(deflated.size, 5000u);
  EXPECT_LT(deflated.packed_size, deflated.size);
  EXPECT_EQ(deflated.attributes, 0x20u);
  EXPECT_EQ(deflated.modify_time, timet2filetime(kDeflatedModified));
  EXPECT_EQ(deflated.access_time, timet2filetime(kDeflatedAccessed));
  // Info-ZIP stores no creation time: it stays the DOS time, which zip wrote
  // from the modification time in the same zone.
  EXPECT_EQ(deflated.create_time, timet2filetime(kDeflatedModified));

  const ZIPENTRY stored = entry(hz, "stored.txt");
  EXPECT_EQ(stored.packed_size, stored.size);
  EXPECT_EQ(entry(hz, "dir/").attributes, 0x30u);
  EXPECT_EQ(entry(hz, "readonly.txt").attributes, 0x21u);
}

TEST_P(ReaderTest, ListsForwardsAndBackwardsAlike) {
  HZIP hz = open(infozip_);
  ZIPENTRY ze;
  ASSERT_EQ(GetZipItem(hz, -1, &ze), ZipOk);
  const int count = ze.index;
  std::vector<std::string> forwards;
  for (int i = 0; i < count; ++i) {
    ASSERT_EQ(GetZipItem(hz, i, &ze), ZipOk);
    EXPECT_EQ(ze.index, i);
    forwards.push_back(ze.name);
  }
  // Reading the entries in reverse gives the same names, so an index does not depend on which
  // entry was read before it.
  for (int i = count - 1; i >= 0; --i) {
    ASSERT_EQ(GetZipItem(hz, i, &ze), ZipOk);
    EXPECT_EQ(forwards[i], ze.name);
  }
}

TEST_P(ReaderTest, FindsByExactOrFoldedName) {
  HZIP hz = open(infozip_);
  int index = -2;
  ZIPENTRY ze;
  ASSERT_EQ(FindZipItem(hz, "dir/deflated.txt", false, &index, &ze), ZipOk);
  EXPECT_EQ(ze.index, index);
  EXPECT_STREQ(ze.name, "dir/deflated.txt");

  int folded = -2;
  EXPECT_EQ(FindZipItem(hz, "DIR/Deflated.TXT", true, &folded, nullptr), ZipOk);
  EXPECT_EQ(folded, index);

  // ze.index is set to 5 beforehand, to show that a failed search overwrites the entry with index
  // -1 and an empty name, and sets the index out-parameter to -1.
  ze.index = 5;
  EXPECT_EQ(FindZipItem(hz, "DIR/Deflated.TXT", false, &index, &ze), ZipNotFound);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(ze.index, -1);
  EXPECT_STREQ(ze.name, "");
  // A 258-character name is simply not found, while a 300-character one is refused as a faulty
  // argument.
  EXPECT_EQ(FindZipItem(hz, std::string(258, 'a').c_str(), false, &index, nullptr), ZipNotFound);
  EXPECT_EQ(FindZipItem(hz, std::string(300, 'a').c_str(), false, &index, nullptr), ZipArgs);
}

TEST_P(ReaderTest, ExtractsToMemoryInPieces) {
  HZIP hz = open(python_);
  const int big = indexOf(hz, "big.bin");
  const std::string expected = bigContent();
  // The 16 extra 'S' bytes past the 16384 given would show any write beyond the stated size; 16384
  // + 16384 + 7232 = 40000.
  std::vector<char> piece(16384 + 16, 'S');
  EXPECT_EQ(UnzipItem(hz, big, piece.data(), 16384), ZipMore);
  EXPECT_EQ(std::string(piece.data(), 16384), expected.substr(0, 16384));
  EXPECT_EQ(UnzipItem(hz, big, piece.data(), 16384), ZipMore);
  EXPECT_EQ(std::string(piece.data(), 16384), expected.substr(16384, 16384));
  // Refilling with 'S' shows that the last piece writes only its 7232 bytes.
  std::fill(piece.begin(), piece.end(), 'S');
  EXPECT_EQ(UnzipItem(hz, big, piece.data(), 16384), ZipOk);
  EXPECT_EQ(std::string(piece.data(), 7232), expected.substr(32768));
  EXPECT_EQ(piece[7232], 'S') << "the last piece holds 7232 bytes";

  std::vector<char> whole(40000);
  // After the final piece, the next call on the same entry first returns ZipOk for the finished
  // run; only the call after it extracts the whole 40000 bytes.
  EXPECT_EQ(UnzipItem(hz, big, whole.data(), 40000), ZipOk) << "the finished entry ends first";
  EXPECT_EQ(UnzipItem(hz, big, whole.data(), 40000), ZipOk);
  EXPECT_EQ(std::string(whole.data(), whole.size()), expected);

  ZRESULT result = ZipFlate;
  EXPECT_EQ(unzipToString(hz, indexOf(hz, "empty.txt"), 64, &result), "");
  EXPECT_EQ(result, ZipOk);
  EXPECT_EQ(UnzipItem(hz, indexOf(hz, "empty.txt"), nullptr, 0), ZipOk) << "an empty entry into an empty buffer";
}

TEST_P(ReaderTest, AnotherCallRestartsPiecewiseExtraction) {
  HZIP hz = open(python_);
  const int big = indexOf(hz, "big.bin");
  const std::string expected = bigContent();
  std::vector<char> piece(1000);
  ASSERT_EQ(UnzipItem(hz, big, piece.data(), 1000), ZipMore);
  ZIPENTRY ze;
  // Reading another entry's record between pieces drops the extraction in progress, so the next
  // call on big.bin starts over at byte 0.
  ASSERT_EQ(GetZipItem(hz, indexOf(hz, "mode644.txt"), &ze), ZipOk);
  ASSERT_EQ(UnzipItem(hz, big, piece.data(), 1000), ZipMore);
  EXPECT_EQ(std::string(piece.data(), 1000), expected.substr(0, 1000));
  // -1 and 7, the count, are not entries that UnzipItem accepts.
  EXPECT_EQ(UnzipItem(hz, -1, piece.data(), 1000), ZipArgs);
  EXPECT_EQ(UnzipItem(hz, 7, piece.data(), 1000), ZipArgs);
}

TEST_P(ReaderTest, ExtractsToNamesMakingFoldersAndApplyingRecord) {
  HZIP hz = open(infozip_);
  // The backslash counts as a separator, the missing folders sub and sub/dir are made under the
  // base directory, and the entry's modification and access times are applied to the file.
  ASSERT_EQ(UnzipItem(hz, indexOf(hz, "dir/deflated.txt"), "sub\\dir/f.txt"), ZipOk);
  const std::string target = out_ / "sub/dir/f.txt";
  struct stat info;
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mtime, kDeflatedModified);
  EXPECT_EQ(info.st_atime, kDeflatedAccessed);
  EXPECT_EQ(readFile(target), deflatedContent());

  ASSERT_EQ(UnzipItem(hz, indexOf(hz, "readonly.txt"), "readonly.txt"), ZipOk);
  ASSERT_EQ(::stat((out_ / "readonly.txt").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0222, 0u);
  EXPECT_EQ(readFile(out_ / "readonly.txt"), "read only\n");

  ASSERT_EQ(UnzipItem(hz, indexOf(hz, "dir/sub/"), "dir/sub/"), ZipOk);
  ASSERT_EQ(::stat((out_ / "dir/sub").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));

  // An absolute target is used as given, and its folder abs is made as well.
  const std::string absolute = out_ / "abs/stored.txt";
  ASSERT_EQ(UnzipItem(hz, indexOf(hz, "stored.txt"), absolute.c_str()), ZipOk);
  EXPECT_EQ(readFile(absolute), "hello stored\n");
}

TEST_P(ReaderTest, ExtractsToDescriptors) {
  HZIP hz = open(infozip_);
  const std::string target = out_ / "through-fd";
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  // The folder entry writes nothing, and the next two entries are appended in order to the same
  // descriptor, which stays open.
  EXPECT_EQ(UnzipItemHandle(hz, indexOf(hz, "dir/"), fd), ZipOk);
  EXPECT_EQ(UnzipItemHandle(hz, indexOf(hz, "dir/deflated.txt"), fd), ZipOk);
  EXPECT_EQ(UnzipItemHandle(hz, indexOf(hz, "stored.txt"), fd), ZipOk);
  EXPECT_EQ(::write(fd, "!", 1), 1) << "the descriptor stays open";
  ::close(fd);
  EXPECT_EQ(readFile(target), deflatedContent() + "hello stored\n!");

  // Writing to /dev/full fails, which comes back as ZipWriteFailed.
  const int full = ::open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  EXPECT_EQ(UnzipItemHandle(hz, indexOf(hz, "stored.txt"), full), ZipWriteFailed);
  ::close(full);
}

// Whether `password` passes the check byte of the encryption header of any
// encrypted entry in the archive at `path`, read straight from its local
// headers.
bool passesAHeaderCheck(const std::string &path, const char *password) {
  const std::string bytes = readFile(path);
  // Reads a little-endian 16-bit field.
  auto u16 = [&](std::size_t at) { return std::uint32_t(std::uint8_t(bytes[at])) | std::uint8_t(bytes[at + 1]) << 8; };
  // Each local header begins with the PK\3\4 signature and has 30 fixed bytes.
  for (std::size_t at = bytes.find("PK\x03\x04"); at != std::string::npos && at + 30 <= bytes.size();
       at = bytes.find("PK\x03\x04", at + 4)) {
    const std::uint32_t flags = u16(at + 6);
    // Bit 0 of the general-purpose flags marks an encrypted entry.
    if ((flags & 1) == 0)
      continue;
    // The data, and with it the encryption header, follows the fixed part, the name (length at 26)
    // and the extra field (length at 28).
    const std::size_t data = at + 30 + u16(at + 26) + u16(at + 28);
    if (data + detail::kPkwareHeaderSize > bytes.size())
      continue;
    unsigned char header[detail::kPkwareHeaderSize];
    std::memcpy(header, bytes.data() + data, sizeof header);
    // With bit 3 set the CRC is not known when the header is written, so the check byte is the
    // high byte of the modification time at 11; otherwise it is the high byte of the CRC at 17.
    const unsigned char check = (flags & 8) != 0 ? std::uint8_t(bytes[at + 11]) : std::uint8_t(bytes[at + 17]);
    detail::PkwareKeys keys(password);
    if (detail::pkwareHeaderMatches(keys, header, check))
      return true;
  }
  return false;
}

// The format's check is one byte: one wrong password in 256 passes it for
// an archive made with fresh random headers, and no reader can tell it from
// the right one before the data. The test takes a wrong password that the
// headers of this very archive refuse.
const char *refusedWrongPassword(const std::string &path) {
  // If every candidate passes the check, the first is returned anyway.
  static const char *const kCandidates[] = {"wrong", "wrong!", "not it", "guess", "12345", "letmein"};
  for (const char *candidate : kCandidates)
    if (!passesAHeaderCheck(path, candidate))
      return candidate;
  return kCandidates[0];
}

TEST_P(ReaderTest, DecryptsWithTheRightPasswordOnly) {
  struct Case {
    const char *password;
    ZRESULT expected;
  } cases[] = {{kPassword, ZipOk}, {refusedWrongPassword(infozip_), ZipPassword}, {nullptr, ZipPassword}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.password != nullptr ? c.password : "(none)");
    HZIP hz = open(infozip_, c.password);
    for (const char *name : {"secret.txt", "secret_stored.txt"}) {
      // The expected text is the source file the archive was built from.
      const std::string expected = readFile(archives_->path() + "/tree/" + name);
      ZRESULT result = ZipOk;
      const std::string got = unzipToString(hz, indexOf(hz, name), 1000, &result);
      EXPECT_EQ(result, c.expected) << name;
      if (c.expected == ZipOk) {
        EXPECT_EQ(got, expected) << name;
      }
      // Cases run in order: the right password first writes the file, and a later failing
      // extraction leaves that file as it was, so its content is expected in every case.
      EXPECT_EQ(UnzipItem(hz, indexOf(hz, name), name), c.expected) << name;
      // The right password comes first; a wrong or missing one afterwards
      // leaves what it extracted as it was.
      EXPECT_EQ(readFile(out_ / name), expected) << name;
    }
    // Entries without encryption read the same whatever the password.
    ZRESULT result = ZipFlate;
    EXPECT_EQ(unzipToString(hz, indexOf(hz, "stored.txt"), 1000, &result), "hello stored\n");
    EXPECT_EQ(result, ZipOk);

    // streamed.zip is opened with the same password; its one entry is expected to succeed or fail
    // with that password just like the entries above.
    HZIP streamed = open(archives_->path() + "/streamed.zip", c.password);
    const std::string got = unzipToString(streamed, 0, 1000, &result);
    EXPECT_EQ(result, c.expected) << "streamed";
    if (c.expected == ZipOk) {
      EXPECT_EQ(got, deflatedContent());
    }
  }
}

std::string sourceName(const ::testing::TestParamInfo<Source> &info) {
  // The names are indexed by the enum's value, so their order must match Source.
  static const char *const kNames[] = {"File", "Descriptor", "Memory"};
  return kNames[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Unzip, ReaderTest, ::testing::Values(Source::File, Source::Descriptor, Source::Memory),
                         sourceName);

} // namespace
} // namespace pixlib::testing
