// Damaged entries: data that no longer matches its checksum is reported, not
// handed over as good, whether it is written to a file or read into memory.
#include "zip_support.h"

#include <gtest/gtest.h>

namespace pixlib::testing {
namespace {

const std::string kContent = "every byte of this line is checked against the entry's checksum\n";

// One entry stored, one stored under encryption (Info-ZIP's zip) and one
// deflated (Python's zipfile); each test changes a byte of an entry's data.
class Damaged : public ::testing::Test {
protected:
  void SetUp() override {
    writeFile(dir_ / "line.txt", kContent);
    runIn(dir_.path(), "zip -q -0 stored.zip line.txt && zip -q -P secret -0 secret.zip line.txt");
    runPython(dir_.path(), "import zipfile\n"
                           "with zipfile.ZipFile('deflated.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
                           "    z.writestr('line.txt', 'x' * 4000 + 'y' * 4000)\n");
  }

  // Changes the byte `at` bytes after the local header's name, in the data.
  std::string damage(const std::string &archive, std::size_t at) {
    std::string bytes = readFile(dir_ / archive);
    const std::size_t data = bytes.find("line.txt") + 8;
    // Past the extra field of the local header: its length is at offset 28.
    const std::size_t header = bytes.rfind("PK\x03\x04", data);
    const std::size_t extra = static_cast<unsigned char>(bytes[header + 28]) |
                              static_cast<unsigned char>(bytes[header + 29]) << 8;
    bytes[data + extra + at] ^= 0x01;
    const std::string damaged = dir_ / ("damaged-" + archive);
    writeFile(damaged, bytes);
    return damaged;
  }

  TempFolder dir_;
};

TEST_F(Damaged, StoredDataGivesCorruptAfterItIsWritten) {
  HZIP hz = OpenZip(damage("stored.zip", 10).c_str(), nullptr);
  ASSERT_NE(hz, nullptr);
  const std::string target = dir_ / "out.txt";
  EXPECT_EQ(UnzipItem(hz, 0, target.c_str()), ZipCorrupt);
  EXPECT_EQ(readFile(target).size(), kContent.size()) << "written whole, as far as it went";
  ZRESULT last;
  unzipToString(hz, 0, 7, &last);
  EXPECT_EQ(last, ZipCorrupt) << "in pieces, with the last one";
  unzipToString(hz, 0, 1000, &last);
  EXPECT_EQ(last, ZipCorrupt) << "in one piece";
  CloseZipU(hz);
}

TEST_F(Damaged, EncryptedDataGivesCorrupt) {
  HZIP hz = OpenZip(damage("secret.zip", 12 + 10).c_str(), "secret"); // past the 12-byte encryption header
  ASSERT_NE(hz, nullptr);
  EXPECT_EQ(UnzipItem(hz, 0, (dir_ / "out.txt").c_str()), ZipCorrupt);
  CloseZipU(hz);
}

TEST_F(Damaged, IntactEntriesStayOk) {
  for (const char *archive : {"stored.zip", "secret.zip", "deflated.zip"}) {
    HZIP hz = OpenZip((dir_ / archive).c_str(), "secret");
    ASSERT_NE(hz, nullptr) << archive;
    EXPECT_EQ(UnzipItem(hz, 0, (dir_ / "out.txt").c_str()), ZipOk) << archive;
    ZRESULT last;
    unzipToString(hz, 0, 333, &last);
    EXPECT_EQ(last, ZipOk) << archive;
    CloseZipU(hz);
  }
}

TEST_F(Damaged, DeflatedDataIsNeverOk) {
  // A changed bit in a deflate stream either fails to inflate or inflates
  // to other data; neither may pass as good.
  for (std::size_t at : {2u, 5u, 9u, 14u}) {
    HZIP hz = OpenZip(damage("deflated.zip", at).c_str(), nullptr);
    ASSERT_NE(hz, nullptr);
    const ZRESULT result = UnzipItem(hz, 0, (dir_ / "out.txt").c_str());
    EXPECT_TRUE(result == ZipCorrupt || result == ZipFlate) << "byte " << at << ": " << result;
    CloseZipU(hz);
  }
}

} // namespace
} // namespace pixlib::testing
