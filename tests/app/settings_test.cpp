#include "settings.h"

#include "files/filesystem.h"
#include "serialize/serialize.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <unistd.h>

namespace fs = std::filesystem;
using testing_support::EnvGuard;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;
using Folders = std::vector<std::string>;

namespace {

// A copy of this program run in this role prints where its settings go.
const bool kChildRole = [] {
  if (!std::getenv("PIXAMP_SETTINGS_TEST_ROLE"))
    return false;
  pixlib::AppSetWorkingDir();
  std::cout << settingsFile();
  std::cout.flush();
  std::_Exit(0);
}();

// Runs in a fresh folder with a fake xdg-user-dir first on PATH, so the
// defaults are known, and the settings file there.
class Settings : public ::testing::Test {
protected:
  void SetUp() override {
    fs::create_directories(dir / "bin");
    writeFile(dir / "bin" / "xdg-user-dir",
              "#!/bin/sh\ncase \"$1\" in PICTURES) echo /media/photos ;; MUSIC) echo /media/songs/ ;; esac\n");
    fs::permissions(dir / "bin" / "xdg-user-dir", fs::perms::owner_all);
    fs::current_path(dir.path());
  }
  void TearDown() override { fs::current_path(before); }

  Folders loaded() {
    Folders ini{"stale"};
    loadFolders(ini);
    return ini;
  }

  TempDir dir;
  fs::path before = fs::current_path();
  EnvGuard path{"PATH", (dir / "bin").string() + ":" + std::getenv("PATH")};
  const Folders defaults{"/media/photos/", "/media/songs/"};
};

TEST_F(Settings, DefaultsComeFromXdgUserDirWithATrailingSlash) { EXPECT_EQ(defaultFolders(), defaults); }

TEST_F(Settings, DefaultsFallBackToTheHomeFolder) {
  EnvGuard noTool("PATH", "/nonexistent"), home("HOME", "/home/someone");
  EXPECT_EQ(defaultFolders(), (Folders{"/home/someone/Pictures/", "/home/someone/Music/"}));
}

TEST_F(Settings, FileIsNamedAfterTheProgramInTheWorkingFolder) {
  EXPECT_EQ(settingsFile(), pixlib::AppName() + ".ini");
}

TEST_F(Settings, MissingOrUnreadableFilesGiveTheDefaults) {
  EXPECT_EQ(loaded(), defaults);
  EXPECT_FALSE(fs::exists(settingsFile())) << "loading never writes";

  const std::pair<const char *, std::string> files[] = {
      {"empty", ""},
      {"not an archive", "pictures=/x\n"},
      {"cut short", "22 serialization::archive 13 0 0 2 0 7 /ho"},
      {"empty list", "22 serialization::archive 13 0 0 0 0"},
  };
  for (const auto &[what, content] : files) {
    writeFile(settingsFile(), content);
    EXPECT_EQ(loaded(), defaults) << what;
  }
}

TEST_F(Settings, ShortListsAreCompletedWithTheDefaults) {
  writeFile(settingsFile(), "22 serialization::archive 13 0 0 1 0 8 /photos/");
  EXPECT_EQ(loaded(), (Folders{"/photos/", "/media/songs/"}));
}

TEST_F(Settings, SavedFoldersComeBack) {
  Folders ini{"/a b/pictures/", "/c\nd/music/"};
  saveFolders(ini);
  EXPECT_EQ(loaded(), ini);
  EXPECT_EQ(readFile(settingsFile()).back(), '/') << "no line end after the last folder";
}

TEST_F(Settings, UnwritableFileIsNotAnError) {
  fs::create_directory(settingsFile()); // a folder where the file should be
  Folders ini{"/x/", "/y/"};
  EXPECT_NO_THROW(saveFolders(ini));
  EXPECT_EQ(ini, (Folders{"/x/", "/y/"}));
}

// Runs a copy of this program from `exe` as an unprivileged user (root would
// be allowed to write anywhere) and returns where it keeps its settings.
std::string settingsFileOfCopy(const fs::path &exe, const fs::path &home) {
  fs::copy_file("/proc/self/exe", exe);
  std::string dropPrivileges = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  std::string command = "cd / && PIXAMP_SETTINGS_TEST_ROLE=1 HOME='" + home.string() +
                        "' XDG_CONFIG_HOME= " + dropPrivileges + "'" + exe.string() + "'";
  return testing_support::commandOutput(command);
}

TEST_F(Settings, ReadOnlyProgramFolderKeepsSettingsInTheUserConfig) {
  fs::create_directories(dir / "installed");
  fs::create_directories(dir / "home");
  fs::permissions(dir / "home", fs::perms::all);
  const fs::path exe = dir / "installed" / "pixamp";
  const fs::path home = dir / "home";
  if (::geteuid() != 0)
    fs::permissions(dir / "installed", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::others_exec |
                                           fs::perms::others_read);
  EXPECT_EQ(settingsFileOfCopy(exe, home), (home / ".config" / "pixamp" / "pixamp.ini").string());
  fs::permissions(dir / "installed", fs::perms::owner_all);
}

} // namespace
