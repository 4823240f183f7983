// The executable's location is seen from copies of this test program,
// re-run in a child role under other names and from other folders.
#include "files/filesystem.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <unistd.h>

using namespace pixlib;
namespace fs = std::filesystem;

namespace {

// In a child role the program prints what it was asked for and ends before
// GoogleTest starts.
const bool kChildRole = [] {
  const char *role = std::getenv("PIXAMP_EXE_TEST_ROLE");
  if (!role)
    return false;
  std::string r = role;
  if (r == "name") {
    std::cout << AppName();
  } else if (r == "full-path") {
    std::cout << AppFullPath();
  } else if (r == "working-dir") {
    AppSetWorkingDir();
    std::cout << testing_support::readFile("pixamp.ini");
  }
  std::cout.flush();
  std::_Exit(0);
}();

// Runs a copy of this program at `exe`, from folder `cwd`, in `role`.
std::string runCopy(const fs::path &exe, const fs::path &cwd, const std::string &role) {
  fs::copy_file("/proc/self/exe", exe, fs::copy_options::overwrite_existing);
  std::string command = "cd '" + cwd.string() + "' && PIXAMP_EXE_TEST_ROLE=" + role + " '" + exe.string() + "'";
  return testing_support::commandOutput(command);
}

TEST(AppName, DropsOnlyTheLastExtension) {
  testing_support::TempDir dir;
  const struct {
    const char *file, *name;
  } cases[] = {{"pixamp", "pixamp"}, {"pixamp.exe", "pixamp"}, {"my.tool.exe", "my.tool"}, {"a.b.c.d", "a.b.c"}};
  for (const auto &c : cases)
    EXPECT_EQ(runCopy(dir / c.file, dir.path(), "name"), c.name) << c.file;
}

TEST(AppFullPath, IsTheRunningExecutable) {
  testing_support::TempDir dir;
  fs::create_directory(dir / "folder with blanks");
  const fs::path exe = dir / "folder with blanks" / "prog";
  EXPECT_EQ(runCopy(exe, "/", "full-path"), exe.string());
}

TEST(AppSetWorkingDir, RelativeFilesResolveBesideTheExecutable) {
  testing_support::TempDir dir;
  fs::create_directories(dir / "bin");
  fs::create_directories(dir / "elsewhere");
  testing_support::writeFile(dir / "bin" / "pixamp.ini", "beside the program");
  testing_support::writeFile(dir / "elsewhere" / "pixamp.ini", "in the start folder");
  EXPECT_EQ(runCopy(dir / "bin" / "pixamp", dir / "elsewhere", "working-dir"), "beside the program");
}

TEST(AppSetWorkingDir, ExplicitFolderAndIgnoredFailure) {
  testing_support::TempDir dir;
  const fs::path before = fs::current_path();
  AppSetWorkingDir(dir.path().string());
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.path()));
  AppSetWorkingDir((dir / "missing").string());
  EXPECT_EQ(fs::current_path(), fs::canonical(dir.path()));
  AppSetWorkingDir(before.string());
}

} // namespace
