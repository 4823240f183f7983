// Archives that try to write outside the base folder, links, overlong names,
// and targets that are not plain files.
#include "zip_support.h"

#include "unzip/unzip.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace pixlib::testing {
namespace {

// One archive entry with the result codes the test expects; its place in kHostile is its index in
// the archive, since the test passes the array index to GetZipItem and UnzipItem.
struct HostileEntry {
  const char *stored;  ///< name as stored in the archive
  unsigned mode;       ///< Unix mode
  const char *content;
  ZRESULT record;      ///< what GetZipItem gives
  ZRESULT extraction;  ///< what UnzipItem to the record's name gives
};

// The first six names climb out through "/" or "\" and are refused by both calls; names with a
// root or a drive land inside the base folder, as etc/x and x; link entries (mode 0120777) carry
// their target as content.
const HostileEntry kHostile[] = {
    {"../evil1", 0100644, "1", ZipCorrupt, ZipCorrupt},
    {"a/../../evil2", 0100644, "2", ZipCorrupt, ZipCorrupt},
    {"..\\evil3", 0100644, "3", ZipCorrupt, ZipCorrupt},
    {"dir\\..\\..\\evil4", 0100644, "4", ZipCorrupt, ZipCorrupt},
    {"..", 0100644, "5", ZipCorrupt, ZipCorrupt},
    {"../", 040755, "", ZipCorrupt, ZipCorrupt},
    {"/etc/x", 0100644, "lands inside", ZipOk, ZipOk},
    {"C:\\x", 0100644, "drive dropped", ZipOk, ZipOk},
    {"link", 0120777, "../outside", ZipOk, ZipOk},
    {"link/evil6", 0100644, "6", ZipOk, ZipNoFile},
    {"abslink", 0120777, "/etc/passwd", ZipOk, ZipOk},
    {"ok.txt", 0100644, "fine", ZipOk, ZipOk},
};

// Renders kHostile as Python tuple lines; backslashes are doubled so the literal keeps them, e.g.
// the stored ..\evil3 becomes '..\\evil3'. Contents are pasted into b'...' as they are.
std::string pythonList() {
  std::string list;
  for (const HostileEntry &e : kHostile) {
    std::string stored;
    for (const char *c = e.stored; *c; ++c)
      stored += *c == '\\' ? std::string("\\\\") : std::string(1, *c);
    list += "    ('" + stored + "', " + std::to_string(e.mode) + ", b'" + e.content + "'),\n";
  }
  return list;
}

// lstat, so a link at the path counts as not regular instead of being followed.
bool isRegularFile(const std::string &path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

TEST(UnzipHostileArchives, NothingIsWrittenOutsideTheBaseFolder) {
  TempFolder folder;
  runPython(folder.path(), "import zipfile\nentries = [\n" + pythonList() + R"(]
with zipfile.ZipFile('hostile.zip', 'w') as z:
    for name, mode, data in entries:
        info = zipfile.ZipInfo(name, (2020, 1, 1, 0, 0, 0))
        info.create_system = 3
        info.external_attr = mode << 16
        z.writestr(info, data)
)");
  // A base folder two levels deep puts a one- or two-level escape inside `folder`, where the
  // whole-tree listing below catches it.
  runIn(folder.path(), "mkdir -p jail/inner");
  HZIP hz = OpenZip((folder / "hostile.zip").c_str(), nullptr);
  ASSERT_NE(hz, nullptr);
  ASSERT_EQ(SetUnzipBaseDir(hz, (folder / "jail/inner").c_str()), ZipOk);
  for (int i = 0; i < static_cast<int>(std::size(kHostile)); ++i) {
    const HostileEntry &e = kHostile[i];
    ZIPENTRY ze;
    EXPECT_EQ(GetZipItem(hz, i, &ze), e.record) << e.stored;
    // A refused record gives no name to use, so its extraction goes to the fixed name "refused"
    // and must still fail.
    const std::string target = e.record == ZipOk ? ze.name : "refused";
    EXPECT_EQ(UnzipItem(hz, i, target.c_str()), e.extraction) << e.stored;
    // Memory takes no name, so every entry reads there.
    char piece[64];
    // 64 bytes hold the longest content, 12 bytes, so a single call returns each whole entry.
    EXPECT_EQ(UnzipItem(hz, i, piece, sizeof piece), ZipOk) << e.stored;
  }
  EXPECT_EQ(CloseZipU(hz), ZipOk);

  const std::vector<std::string> expected = {"abslink", "etc", "etc/x", "link", "ok.txt", "x"};
  EXPECT_EQ(listTree(folder / "jail/inner"), expected);
  // Only make.py, the archive and the jail tree may exist, so nothing such as evil1 landed beside
  // jail.
  EXPECT_EQ(listTree(folder.path()), (std::vector<std::string>{"hostile.zip", "jail", "jail/inner", "jail/inner/abslink",
                                                               "jail/inner/etc", "jail/inner/etc/x", "jail/inner/link",
                                                               "jail/inner/ok.txt", "jail/inner/x", "make.py"}));
  EXPECT_TRUE(isRegularFile(folder / "jail/inner/link")) << "a link entry is written as a plain file";
  // "link" is a plain file by then, which is why "link/evil6" cannot be made under it and gets
  // ZipNoFile.
  EXPECT_EQ(readFile(folder / "jail/inner/link"), "../outside");
  EXPECT_EQ(readFile(folder / "jail/inner/abslink"), "/etc/passwd");
  EXPECT_EQ(readFile(folder / "jail/inner/x"), "drive dropped");
}

TEST(UnzipHostileArchives, InfoZipLinksBecomePlainFiles) {
  TempFolder folder;
  // `-y` stores the link itself, its target as content, not the file it points to.
  runIn(folder.path(), "mkdir out && ln -s /etc/hostname lnk && zip -q -y links.zip lnk");
  HZIP hz = OpenZip((folder / "links.zip").c_str(), nullptr);
  ASSERT_NE(hz, nullptr);
  ASSERT_EQ(SetUnzipBaseDir(hz, (folder / "out").c_str()), ZipOk);
  ZIPENTRY ze;
  ASSERT_EQ(GetZipItem(hz, 0, &ze), ZipOk);
  EXPECT_STREQ(ze.name, "lnk");
  EXPECT_EQ(UnzipItem(hz, 0, ze.name), ZipOk);
  EXPECT_TRUE(isRegularFile(folder / "out/lnk"));
  EXPECT_EQ(readFile(folder / "out/lnk"), "/etc/hostname");
  CloseZipU(hz);
}

TEST(UnzipHostileArchives, StoredNamesOfMaxPathOrMoreAreRefused) {
  TempFolder folder;
  runPython(folder.path(), R"(
import zipfile
with zipfile.ZipFile('long.zip', 'w') as z:
    z.writestr('n' * 259, b'fits')
    z.writestr('n' * 260, b'too long')
    z.writestr('d/' * 200 + 'f', b'too long')
)");
  HZIP hz = OpenZip((folder / "long.zip").c_str(), nullptr);
  ASSERT_NE(hz, nullptr);
  ZIPENTRY ze;
  // A 259-character name is accepted in full; 260 characters and the 401-character nested path are
  // refused.
  EXPECT_EQ(GetZipItem(hz, 0, &ze), ZipOk);
  EXPECT_EQ(std::string(ze.name), std::string(259, 'n'));
  EXPECT_EQ(GetZipItem(hz, 1, &ze), ZipArgs);
  EXPECT_EQ(GetZipItem(hz, 2, &ze), ZipArgs);
  // Extracting to a short target name is still refused because the stored name is over the limit.
  EXPECT_EQ(UnzipItem(hz, 2, "short"), ZipArgs);
  char piece[16];
  EXPECT_EQ(UnzipItem(hz, 1, piece, sizeof piece), ZipOk) << "memory extraction needs no name";
  CloseZipU(hz);
}

TEST(UnzipHostileArchives, EntriesInMethodsWithoutDecoderGiveResultCodes) {
  TempFolder folder;
  runPython(folder.path(), R"(
import zipfile
with zipfile.ZipFile('methods.zip', 'w') as z:
    z.writestr('bzip2.txt', b'bzip2 ' * 20, compress_type=zipfile.ZIP_BZIP2)
    z.writestr('lzma.txt', b'lzma ' * 20, compress_type=zipfile.ZIP_LZMA)
    z.writestr('deflate.txt', b'deflate ' * 20, compress_type=zipfile.ZIP_DEFLATED)
)");
  HZIP hz = OpenZip((folder / "methods.zip").c_str(), nullptr);
  ASSERT_NE(hz, nullptr);
  ASSERT_EQ(SetUnzipBaseDir(hz, folder.path().c_str()), ZipOk);
  ZIPENTRY ze;
  char piece[256];
  EXPECT_EQ(GetZipItem(hz, 0, &ze), ZipOk);
  // The bzip2 entry's GetZipItem succeeds, yet both kinds of extraction must give ZipFlate.
  EXPECT_EQ(UnzipItem(hz, 0, piece, sizeof piece), ZipFlate) << "not the compressed bytes as content";
  EXPECT_EQ(UnzipItem(hz, 0, "bzip2.txt"), ZipFlate);
  EXPECT_EQ(GetZipItem(hz, 1, &ze), ZipCorrupt) << "the local header check refuses a method minizip does not know";
  EXPECT_EQ(UnzipItem(hz, 1, piece, sizeof piece), ZipFlate);
  std::string expected;
  for (int i = 0; i < 20; ++i)
    expected += "deflate ";
  // Starts as ZipFlate so the ZipOk checked below can only come from the read itself.
  ZRESULT result = ZipFlate;
  // The 160-byte deflated content fits one 256-byte piece.
  EXPECT_EQ(unzipToString(hz, 2, sizeof piece, &result), expected);
  EXPECT_EQ(result, ZipOk);
  CloseZipU(hz);
}

} // namespace
} // namespace pixlib::testing

namespace pixlib::testing {
namespace {

class UnzipTargets : public ::testing::Test {
protected:
  void SetUp() override {
    writeFile(dir_ / "data.txt", "extracted");
    // data.txt is removed after zipping, so each test can put what it likes at that path.
    runIn(dir_.path(), "zip -q a.zip data.txt && rm data.txt");
    hz_ = OpenZip((dir_ / "a.zip").c_str(), nullptr);
    ASSERT_NE(hz_, nullptr);
  }
  void TearDown() override { CloseZipU(hz_); }
  TempFolder dir_;
  HZIP hz_ = nullptr;
};

// A FIFO at the target would block the extraction or feed another process;
// it is refused and left as it was.
TEST_F(UnzipTargets, SpecialFilesAreRefusedNotReplaced) {
  const std::string fifo = dir_ / "data.txt";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(UnzipItem(hz_, 0, fifo.c_str()), ZipNoFile);
  struct stat info;
  ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
  EXPECT_TRUE(S_ISFIFO(info.st_mode));
}

TEST_F(UnzipTargets, OpeningAFifoFailsAtOnce) {
  const std::string fifo = dir_ / "pipe.zip";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Run on another thread so an OpenZip that blocks waiting for a writer cannot hang the test past
  // the 5-second wait.
  auto opened = std::async(std::launch::async, [&] { return OpenZip(fifo.c_str(), nullptr); });
  if (opened.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
    int writer = ::open(fifo.c_str(), O_WRONLY); // lets the blocked open return
    ::close(writer);
    FAIL() << "OpenZip waited for a writer";
  }
  EXPECT_EQ(opened.get(), nullptr);
}

// A thread keeps planting a link to a file outside the base folder at the
// target while the entry is extracted again and again: the extraction never
// writes through it.
TEST_F(UnzipTargets, APlantedLinkIsNeverWrittenThrough) {
  const std::string outside = dir_ / "outside.txt";
  writeFile(outside, "untouched");
  const std::string target = dir_ / "data.txt";
  std::atomic<bool> done{false};
  std::thread planter([&] {
    // Keeps swapping the target for a link to outside.txt, racing each extraction's open.
    while (!done) {
      ::unlink(target.c_str());
      ::symlink(outside.c_str(), target.c_str());
    }
  });
  // Results are ignored: an extraction may succeed or fail, and only outside.txt's content
  // matters; many rounds widen the race.
  for (int i = 0; i < 10000; ++i)
    UnzipItem(hz_, 0, target.c_str());
  done = true;
  planter.join();
  EXPECT_EQ(readFile(outside), "untouched");
}

} // namespace
} // namespace pixlib::testing
