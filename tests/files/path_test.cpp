/*
 * Checks the path-name helpers with one table. The detail functions take the separator as an
 * argument. The public ones use kPathSeparator, so they are checked only on rows written for that
 * separator. Each row holds a path, its separator and every expected result, so one loop covers
 * all helpers, and SCOPED_TRACE names the row that fails.
 */
#include "files/filesystem.h"

#include <gtest/gtest.h>

using namespace pixlib;

namespace {

// One row: the separator to split on, the path, and what each helper should give. That is the
// directory with and without its trailing separator, the name, the extension, and the path with
// its extension changed to .mp4.
struct NameCase {
  char sep;
  std::string path;
  std::string dirWith, dirWithout, filename, extension, mp4;
};

// The same rules with the Windows separator and the native one: the other
// slash is never a separator.
const NameCase kNameCases[] = {
    {'\\', R"(C:\a\b.mp3)", R"(C:\a\)", R"(C:\a)", "b.mp3", "mp3", R"(C:\a\b.mp4)"},
    {'\\', "b.mp3", "", "b.mp3", "b.mp3", "mp3", "b.mp4"},
    {'\\', R"(C:\a\)", R"(C:\a\)", R"(C:\a)", "", R"(C:\a\)", R"(C:\a\.mp4)"},
    {'\\', R"(C:\x.y\song)", R"(C:\x.y\)", R"(C:\x.y)", "song", R"(y\song)", R"(C:\x.y\song.mp4)"},
    {'\\', R"(C:\x\song.tar.gz)", R"(C:\x\)", R"(C:\x)", "song.tar.gz", "gz", R"(C:\x\song.tar.mp4)"},
    {'\\', "C:/a/b.mp3", "", "C:/a/b.mp3", "C:/a/b.mp3", "mp3", "C:/a/b.mp4"},
    {'/', "/home/u/b.mp3", "/home/u/", "/home/u", "b.mp3", "mp3", "/home/u/b.mp4"},
    {'/', "/home/u.v/song", "/home/u.v/", "/home/u.v", "song", "v/song", "/home/u.v/song.mp4"},
    {'/', "/home/u/.hidden", "/home/u/", "/home/u", ".hidden", "hidden", "/home/u/.mp4"},
    {'/', "song.", "", "song.", "song.", "", "song.mp4"},
    {'/', R"(a\b.c)", "", R"(a\b.c)", R"(a\b.c)", "c", R"(a\b.mp4)"},
    {'/', "", "", "", "", "", ".mp4"},
};

TEST(NameFunctions, FollowTheSeparatorRules) {
  for (const NameCase &c : kNameCases) {
    SCOPED_TRACE(c.path + " with separator " + c.sep);
    EXPECT_EQ(detail::extractDirectory(c.path, true, c.sep), c.dirWith);
    EXPECT_EQ(detail::extractDirectory(c.path, false, c.sep), c.dirWithout);
    EXPECT_EQ(detail::extractFilename(c.path, c.sep), c.filename);
    EXPECT_EQ(detail::changeExtension(c.path, ".mp4", c.sep), c.mp4);
    // ExtractExtention takes no separator and cuts at the last dot anywhere in the path, so
    // "/home/u.v/song" gives "v/song". A path without a dot comes back whole.
    EXPECT_EQ(ExtractExtention(c.path), c.extension);
    if (c.sep == kPathSeparator) {
      EXPECT_EQ(ExtractDirectory(c.path, true), c.dirWith);
      EXPECT_EQ(ExtractDirectory(c.path, false), c.dirWithout);
      EXPECT_EQ(ExtractFilename(c.path), c.filename);
      EXPECT_EQ(ChangeExtension(c.path, ".mp4"), c.mp4);
    }
  }
}

TEST(NameFunctions, EmptyExtensionRemovesOnlyTheLastOne) {
  EXPECT_EQ(detail::changeExtension(R"(C:\x\song.tar.gz)", "", '\\'), R"(C:\x\song.tar)");
  EXPECT_EQ(ChangeExtension("song", ".ini"), "song.ini");
  EXPECT_EQ(ExtractFilenameNoExt("/x.d/my.tool.exe"), "my.tool");
  EXPECT_EQ(ExtractFilenameNoExt("/x.d/tool"), "tool");
}

} // namespace
