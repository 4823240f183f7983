// The handle API's own checks: opening failures, handles of the wrong kind,
// the base folder, folder creation and text lengths.
#include "test_archives.h"
#include "zip_support.h"

#include "tunzip.h"
#include "unzip/unzip.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace pixlib::testing {
namespace {

// True only when stat succeeds and the path is a directory; a missing path gives false.
bool isFolder(const std::string &path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

class UnzipHandleTest : public ::testing::Test {
protected:
  // The archive folder is created once per suite through a pointer, so it outlives each test's own
  // out_ folder, and it is deleted at suite teardown.
  static void SetUpTestSuite() {
    archives_ = new TempFolder;
    python_ = makePythonArchive(archives_->path());
  }
  static void TearDownTestSuite() { delete archives_; }

  static inline TempFolder *archives_ = nullptr;
  static inline std::string python_;
  TempFolder out_;
};

TEST_F(UnzipHandleTest, OpeningFailuresGiveNullAndTheirCode) {
  // lasterrorU is reset before each failing call, so the expected code can only have come from
  // that call.
  lasterrorU = ZipOk;
  EXPECT_EQ(OpenZip((out_ / "missing.zip").c_str(), nullptr), nullptr);
  EXPECT_EQ(lasterrorU, ZipNoFile);

  const std::string junk(4096, 'Z');
  lasterrorU = ZipOk;
  // Junk bytes opened from memory give ZipNoFile, the same code as a missing file.
  EXPECT_EQ(OpenZip(junk.data(), static_cast<std::uint32_t>(junk.size()), nullptr), nullptr);
  EXPECT_EQ(lasterrorU, ZipNoFile);

  int ends[2];
  // A pipe cannot seek, so opening its read end gives ZipSeek.
  ASSERT_EQ(::pipe(ends), 0);
  EXPECT_EQ(OpenZipHandle(ends[0], nullptr), nullptr);
  EXPECT_EQ(lasterrorU, ZipSeek);
  ::close(ends[0]);
  ::close(ends[1]);

  EXPECT_EQ(OpenZipInternal(junk.data(), 10, 4, nullptr), nullptr);
  EXPECT_EQ(lasterrorU, ZipArgs);
  // A null memory pointer with a nonzero length gives ZipArgs.
  EXPECT_EQ(OpenZip(nullptr, 10, nullptr), nullptr);
  EXPECT_EQ(lasterrorU, ZipArgs);
}

TEST_F(UnzipHandleTest, NullAndForeignHandlesAreRefused) {
  TUnzip unused(nullptr);
  HZipData foreign{2, &unused};
  ZIPENTRY ze;
  char buf[4];
  for (HZIP hz : {HZIP(nullptr), &foreign}) {
    // Every call gives ZipArgs for a null handle and ZipMixedMode for the handle built around an
    // unused reader; lasterrorU follows the result, and IsZipHandleU rejects both.
    const ZRESULT expected = hz == nullptr ? ZipArgs : ZipMixedMode;
    EXPECT_EQ(GetZipItem(hz, 0, &ze), expected);
    EXPECT_EQ(lasterrorU, expected);
    EXPECT_EQ(FindZipItem(hz, "a", false, nullptr, nullptr), expected);
    EXPECT_EQ(UnzipItem(hz, 0, "a"), expected);
    EXPECT_EQ(UnzipItem(hz, 0, buf, sizeof buf), expected);
    EXPECT_EQ(UnzipItemHandle(hz, 0, 1), expected);
    EXPECT_EQ(SetUnzipBaseDir(hz, "/x"), expected);
    EXPECT_EQ(CloseZipU(hz), expected);
    EXPECT_FALSE(IsZipHandleU(hz));
  }
  HZIP hz = OpenZip(python_.c_str(), nullptr);
  ASSERT_NE(hz, nullptr);
  EXPECT_TRUE(IsZipHandleU(hz));
  // On a valid handle, a null output pointer or name gives ZipArgs, and so does UnzipItemInternal
  // with 0 or 4 as its last argument.
  EXPECT_EQ(GetZipItem(hz, 0, nullptr), ZipArgs);
  EXPECT_EQ(FindZipItem(hz, nullptr, false, nullptr, nullptr), ZipArgs);
  EXPECT_EQ(UnzipItem(hz, 0, static_cast<const char *>(nullptr)), ZipArgs);
  EXPECT_EQ(UnzipItem(hz, 0, nullptr, 10), ZipArgs);
  EXPECT_EQ(UnzipItemInternal(hz, 0, buf, sizeof buf, 0), ZipArgs);
  EXPECT_EQ(UnzipItemInternal(hz, 0, buf, sizeof buf, 4), ZipArgs);
  EXPECT_EQ(CloseZipU(hz), ZipOk);
  // A successful close sets lasterrorU back to ZipOk.
  EXPECT_EQ(lasterrorU, ZipOk);
}

TEST_F(UnzipHandleTest, AReaderOpensOnce) {
  TUnzip reader(nullptr);
  ASSERT_EQ(reader.Open(python_.c_str(), 0, ZipSourceName), ZipOk);
  // A second Open on the same reader is refused with ZipNotInited.
  EXPECT_EQ(reader.Open(python_.c_str(), 0, ZipSourceName), ZipNotInited);
}

TEST_F(UnzipHandleTest, BaseFolderGetsOneTrailingSeparator) {
  HZIP hz = OpenZip(python_.c_str(), nullptr);
  ASSERT_NE(hz, nullptr);
  // A separator is added only when the path does not already end in "/" or "\". So 258 characters
  // become 259. An empty path, or one of 259 characters or more, is refused.
  const std::pair<std::string, std::string> cases[] = {
      {"/out/x", "/out/x/"}, {"/out/x/", "/out/x/"}, {"C:\\x\\", "C:\\x\\"}, {"C:/x/", "C:/x/"},
      {std::string(258, 'b'), std::string(258, 'b') + "/"},
  };
  for (const auto &[given, kept] : cases) {
    EXPECT_EQ(SetUnzipBaseDir(hz, given.c_str()), ZipOk) << given;
    EXPECT_EQ(hz->unzip->base_dir, kept);
  }
  for (const std::string &refused : {std::string(), std::string(259, 'b'), std::string(400, 'b')}) {
    EXPECT_EQ(SetUnzipBaseDir(hz, refused.c_str()), ZipArgs) << refused.size();
    // cases[4].second is the 259-character value left by the last accepted case, and a refusal
    // must not change it.
    EXPECT_EQ(hz->unzip->base_dir, cases[4].second) << "unchanged";
  }
  EXPECT_EQ(SetUnzipBaseDir(hz, nullptr), ZipArgs);
  CloseZipU(hz);
}

TEST_F(UnzipHandleTest, BaseFolderStartsAsTheCurrentDirectoryAtOpen) {
  HZIP hz = nullptr;
  {
    // The base folder is fixed when the archive opens. After the guard restores the working
    // directory, the relative target still lands under out_, and the missing folder "a" is
    // created.
    CurrentDirGuard inside(out_.path());
    hz = OpenZip(python_.c_str(), nullptr);
  }
  ASSERT_NE(hz, nullptr);
  EXPECT_EQ(hz->unzip->base_dir, out_.path() + "/");
  int index = -1;
  ASSERT_EQ(FindZipItem(hz, "mode644.txt", false, &index, nullptr), ZipOk);
  ASSERT_EQ(UnzipItem(hz, index, "a/b.txt"), ZipOk);
  EXPECT_EQ(readFile(out_ / "a/b.txt"), "rw");
  CloseZipU(hz);
}

TEST_F(UnzipHandleTest, TargetsOfMaxPathOrMoreAreRefused) {
  HZIP hz = OpenZip(python_.c_str(), nullptr);
  ASSERT_NE(hz, nullptr);
  ASSERT_EQ(SetUnzipBaseDir(hz, out_.path().c_str()), ZipOk);
  int index = -1;
  ASSERT_EQ(FindZipItem(hz, "mode644.txt", false, &index, nullptr), ZipOk);
  // room is 259 minus the base folder and its separator. For a 40-character base, room is 218, so
  // the full target is exactly 259 characters and is accepted, while one more character is
  // refused.
  const std::size_t room = 259 - (out_.path().size() + 1);
  EXPECT_EQ(UnzipItem(hz, index, std::string(room, 'f').c_str()), ZipOk);
  EXPECT_EQ(UnzipItem(hz, index, std::string(room + 1, 'g').c_str()), ZipArgs);
  // An absolute target of 260 characters is refused whatever the base folder is.
  EXPECT_EQ(UnzipItem(hz, index, ("/" + std::string(259, 'h')).c_str()), ZipArgs);
  // Only the accepted file exists; the refused targets leave nothing behind.
  EXPECT_EQ(listTree(out_.path()), std::vector<std::string>{std::string(room, 'f')});
  CloseZipU(hz);
}

TEST_F(UnzipHandleTest, EnsureDirectoryMakesEveryLevelUnderTheRoot) {
  const std::string root = out_ / "root/";
  // Both "\" and "/" split levels, and each level is created under the root.
  EnsureDirectory(root.c_str(), "sub\\dir/leaf\\");
  EXPECT_TRUE(isFolder(out_ / "root/sub/dir/leaf"));
  // With a null root, the second argument is taken as the whole path.
  EnsureDirectory(nullptr, (out_ / "abs/one/two").c_str());
  EXPECT_TRUE(isFolder(out_ / "abs/one/two"));
  // An empty path under the root still creates the root itself.
  EnsureDirectory((out_ / "only/").c_str(), "");
  EXPECT_TRUE(isFolder(out_ / "only"));
  EnsureDirectory((out_ / "missing/parent/").c_str(), "x");
  // A root whose parent is missing is not created; the root is made one level deep only.
  EXPECT_FALSE(isFolder(out_ / "missing")) << "the root is made one level deep only";
}

} // namespace
} // namespace pixlib::testing
