/*
 * Checks where the program keeps its folder settings and which folders it offers by default. The
 * default picture and music folders come from user-dirs.dirs under XDG_CONFIG_HOME, read as a
 * shell would read it, and fall back to Pictures and Music under HOME; each default ends in one
 * slash. loadFolders never writes and replaces unreadable or incomplete archives with the
 * defaults, while saveFolders does not throw on a failed write. The settings file is <program>.ini
 * in the working folder unless the executable sits in an installed layout or a read-only folder,
 * in which case it goes to ~/.config/<program>/; that rule is checked by running copies of this
 * binary in a child role.
 */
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
  // The role is decided during static initialization, before main starts the tests, so a child
  // copy never runs any test.
  if (!std::getenv("PIXAMP_SETTINGS_TEST_ROLE"))
    return false;
  pixlib::AppSetWorkingDir();
  std::cout << settingsFile();
  // The flush must come first: std::_Exit does not flush stdio or stream buffers, so the printed
  // path would be lost.
  std::cout.flush();
  // std::_Exit ends the child at once with status 0, skipping static destructors and test
  // framework teardown.
  std::_Exit(0);
}();

// Runs in a fresh folder, the settings file there, with the desktop's
// folders named in a user-dirs.dirs of its own, so the defaults are known.
class Settings : public ::testing::Test {
protected:
  void SetUp() override {
    // The picture entry lacks a trailing slash and the music entry has one, so the defaults check
    // that exactly one slash is added.
    fs::create_directories(dir / "config");
    userDirs("XDG_PICTURES_DIR=\"/media/photos\"\nXDG_MUSIC_DIR=\"/media/songs/\"\n");
    // Changing to the temporary folder makes the relative settings file land there.
    fs::current_path(dir.path());
  }
  void TearDown() override { fs::current_path(before); }

  void userDirs(const std::string &content) { writeFile(dir / "config" / "user-dirs.dirs", content); }

  Folders loaded() {
    // Starts from a one-element "stale" list, so a load that merely kept its input would show up.
    Folders ini{"stale"};
    loadFolders(ini);
    return ini;
  }

  TempDir dir;
  // Captured when the fixture is built, before SetUp changes folder, so TearDown can return there
  // and later tests do not run inside a removed folder.
  fs::path before = fs::current_path();
  EnvGuard config{"XDG_CONFIG_HOME", (dir / "config").string()};
  // HOME points at a folder that need not exist, so every fallback is a known string.
  EnvGuard home{"HOME", "/home/someone"};
  const Folders defaults{"/media/photos/", "/media/songs/"};
};

TEST_F(Settings, DefaultsComeFromTheDesktopsUserDirsWithATrailingSlash) { EXPECT_EQ(defaultFolders(), defaults); }

// Read as xdg-user-dir reads the file, by sourcing it in a shell.
TEST_F(Settings, UserDirsLinesAreReadAsTheShellReadsThem) {
  // $HOME is expanded, backslash escapes inside quotes are undone, the last assignment wins,
  // relative paths and unclosed quotes are ignored and fall back per key, and commented lines or
  // longer key names do not match.
  const std::pair<const char *, Folders> cases[] = {
      {"# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_MUSIC_DIR=\"$HOME/M\u00fasica\"\n",
       {"/home/someone/Bilder/", "/home/someone/M\u00fasica/"}},
      {"XDG_PICTURES_DIR=\"$HOME\"\nXDG_MUSIC_DIR=\"/a \\\"quoted\\\" \\$name\"\n",
       {"/home/someone/", "/a \"quoted\" $name/"}},
      {"XDG_PICTURES_DIR=\"/first\"\nXDG_PICTURES_DIR=\"/second\"\n", {"/second/", "/home/someone/Music/"}},
      {"XDG_PICTURES_DIR=\"relative/path\"\nXDG_MUSIC_DIR=\"/no/closing/quote\n",
       {"/home/someone/Pictures/", "/home/someone/Music/"}},
      {"#XDG_PICTURES_DIR=\"/commented\"\nXDG_PICTURES_DIRS=\"/other/key\"\n",
       {"/home/someone/Pictures/", "/home/someone/Music/"}},
      {"", {"/home/someone/Pictures/", "/home/someone/Music/"}},
  };
  for (const auto &[content, expected] : cases) {
    userDirs(content);
    EXPECT_EQ(defaultFolders(), expected) << content;
  }
}

TEST_F(Settings, DefaultsFallBackToTheHomeFolder) {
  fs::remove(dir / "config" / "user-dirs.dirs");
  EXPECT_EQ(defaultFolders(), (Folders{"/home/someone/Pictures/", "/home/someone/Music/"}));
  // With XDG_CONFIG_HOME unset as well, the result must still be the same fallback.
  EnvGuard noConfig("XDG_CONFIG_HOME", std::nullopt);
  EXPECT_EQ(defaultFolders(), (Folders{"/home/someone/Pictures/", "/home/someone/Music/"}));
}

TEST_F(Settings, FileIsNamedAfterTheProgramInTheWorkingFolder) {
  EXPECT_EQ(settingsFile(), pixlib::AppName() + ".ini");
}

TEST_F(Settings, MissingOrUnreadableFilesGiveTheDefaults) {
  EXPECT_EQ(loaded(), defaults);
  EXPECT_FALSE(fs::exists(settingsFile())) << "loading never writes";

  // Each content must fail to give a usable list: an empty file, plain text, an archive cut off in
  // the middle of a string and a well-formed archive of an empty list.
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
  // A one-element archive keeps its folder and takes the music default for the missing second
  // place.
  writeFile(settingsFile(), "22 serialization::archive 13 0 0 1 0 8 /photos/");
  EXPECT_EQ(loaded(), (Folders{"/photos/", "/media/songs/"}));
}

TEST_F(Settings, SavedFoldersComeBack) {
  Folders ini{"/a b/pictures/", "/c\nd/music/"};
  saveFolders(ini);
  EXPECT_EQ(loaded(), ini);
  // The saved text ends with the last folder's own slash; no newline is appended.
  EXPECT_EQ(readFile(settingsFile()).back(), '/') << "no line end after the last folder";
}

TEST_F(Settings, UnwritableFileIsNotAnError) {
  // A folder at the settings path makes the write fail; saveFolders must neither throw nor change
  // the list.
  fs::create_directory(settingsFile()); // a folder where the file should be
  Folders ini{"/x/", "/y/"};
  EXPECT_NO_THROW(saveFolders(ini));
  EXPECT_EQ(ini, (Folders{"/x/", "/y/"}));
}

enum class RunAs { Me, Unprivileged };

// Runs `exe`, a copy of this program, from `/` and returns where it keeps its
// settings. Unprivileged means as nobody when this is root, who would be
// allowed to write anywhere.
std::string settingsFileOfCopy(const fs::path &exe, const fs::path &home, RunAs who = RunAs::Unprivileged) {
  // When the effective user is root, setpriv switches to uid and gid 65534 with no groups, so
  // write permission is actually checked; otherwise the copy runs as the current user.
  std::string dropPrivileges =
      who == RunAs::Unprivileged && ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  // The copy runs from "/" so that a working-folder answer stays distinguishable, and
  // XDG_CONFIG_HOME is emptied so that the user config falls under HOME/.config.
  std::string command = "cd / && PIXAMP_SETTINGS_TEST_ROLE=1 HOME='" + home.string() +
                        "' XDG_CONFIG_HOME= " + dropPrivileges + "'" + exe.string() + "'";
  return testing_support::commandOutput(command);
}

TEST_F(Settings, ReadOnlyProgramFolderKeepsSettingsInTheUserConfig) {
  const fs::path installed = dir / "installed", exe = installed / "pixamp", home = dir / "home";
  fs::create_directories(installed);
  fs::create_directories(home);
  // Everyone may write to home, so an unprivileged copy can still create .config there.
  fs::permissions(home, fs::perms::all);
  // /proc/self/exe is this running binary, so the copy carries the child role.
  fs::copy_file("/proc/self/exe", exe);
  // Read and execute only, with no write for anyone, so the folder beside the executable cannot
  // hold the file.
  fs::permissions(installed, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                 fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
  EXPECT_EQ(settingsFileOfCopy(exe, home), (home / ".config" / "pixamp" / "pixamp.ini").string());
  // Owner write is restored so the temporary folder can be removed afterwards.
  fs::permissions(installed, fs::perms::owner_all);
}

// Every folder here can be written by whoever runs the copy, root included:
// only the layout around the executable decides.
TEST_F(Settings, InstalledCopiesKeepSettingsInTheUserConfigWhateverTheirFolderAllows) {
  // Every installed layout expects this path; the others expect the bare name, meaning the working
  // folder.
  const fs::path inUserConfig = dir / "home" / ".config" / "pixamp" / "pixamp.ini";
  const struct {
    const char *layout;
    const char *program;
    const char *desktopEntry; // nullptr: none
    fs::path settings;
  } cases[] = {
      {"installed by the package", "usr/bin/pixamp", "usr/share/applications/pixamp.desktop", inUserConfig},
      {"installed under a prefix of the user's own", "local/bin/pixamp", "local/share/applications/pixamp.desktop",
       inUserConfig},
      {"the build tree", "build/app/pixamp", nullptr, "pixamp.ini"},
      {"a bin folder without the desktop entry", "tools/bin/pixamp", nullptr, "pixamp.ini"},
      {"the desktop entry, but not in a bin folder", "opt/app/pixamp", "opt/share/applications/pixamp.desktop",
       "pixamp.ini"},
      {"another program's desktop entry", "other/bin/pixamp", "other/share/applications/other.desktop",
       "pixamp.ini"},
  };
  fs::create_directories(dir / "home");
  for (const auto &c : cases) {
    // The previous layout is cleared first, because a leftover desktop entry or executable would
    // change the later cases.
    fs::remove_all(dir / "tree");
    const fs::path exe = dir / "tree" / c.program;
    fs::create_directories(exe.parent_path());
    fs::copy_file("/proc/self/exe", exe);
    if (c.desktopEntry) {
      fs::create_directories((dir / "tree" / c.desktopEntry).parent_path());
      writeFile(dir / "tree" / c.desktopEntry, "[Desktop Entry]\n");
    }
    // RunAs::Me even under root, since only the layout should decide here.
    EXPECT_EQ(settingsFileOfCopy(exe, dir / "home", RunAs::Me), c.settings.string()) << c.layout;
  }
}

} // namespace
