/*
 * Checks fileExits on a temporary tree: true for a file, a folder and a folder path with a
 * trailing slash; false for a missing name, a path through a file, a dangling link and the empty
 * string; a boost filesystem_error for any other failed query.
 */
#include "files/filesystem.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <boost/filesystem/exception.hpp>

#include <filesystem>

using namespace pixlib;
namespace fs = std::filesystem;

namespace {

TEST(FileExits, IsTrueForFilesAndFoldersAlike) {
  testing_support::TempDir dir;
  testing_support::writeFile(dir / "file.mp3", "x");
  fs::create_directory(dir / "folder");
  // Nothing named gone is ever made, so the link dangles and following it finds nothing.
  fs::create_symlink(dir / "gone", dir / "dangling");
  const struct {
    std::string path;
    bool exists;
  } cases[] = {
      {(dir / "file.mp3").string(), true},   {(dir / "folder").string(), true},
      {dir.path().string() + "/", true},      {(dir / "missing").string(), false},
      {(dir / "file.mp3/inside").string(), false}, {(dir / "dangling").string(), false},
      {"", false},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fileExits(c.path), c.exists) << c.path;
}

TEST(FileExits, OtherQueryFailuresRaise) {
  // A name longer than the system allows is neither there nor absent.
  EXPECT_THROW(fileExits("/tmp/" + std::string(300, 'n')), boost::filesystem::filesystem_error);
}

} // namespace
