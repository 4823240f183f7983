// File-type association on a throw-away XDG home, read back with the real
// xdg-mime and shared-mime-info tools; stand-in tools where a step must fail
// or a run must be seen.
#include "win/filetype.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

using namespace pixlib;
using testing_support::EnvGuard;
using testing_support::readFile;
using testing_support::writeFile;
namespace fs = std::filesystem;

namespace {

// Exec's value read back as the desktop-entry rules tell a launcher to: the
// general escapes of a value first, then the quoting of arguments, then the
// field codes, where only %f may stand (alone) and "%%" is a percent sign.
// Anything the rules do not allow gives no arguments at all.
std::vector<std::string> execArguments(const std::string &value) {
  std::string text;
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] != '\\') {
      text += value[i];
      continue;
    }
    if (++i == value.size())
      return {};
    switch (value[i]) {
    case 's': text += ' '; break;
    case 'n': text += '\n'; break;
    case 't': text += '\t'; break;
    case 'r': text += '\r'; break;
    case '\\': text += '\\'; break;
    default: return {};
    }
  }

  std::vector<std::string> words;
  std::string word;
  bool inWord = false, quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted && c == '\\') {
      if (++i == text.size() || !std::strchr("\"`$\\", text[i]))
        return {};
      word += text[i];
    } else if (quoted) {
      if (c == '"')
        quoted = false;
      else
        word += c;
    } else if (c == ' ') {
      if (inWord)
        words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    } else if (c == '"') {
      quoted = true;
    } else if (std::strchr("\t\n'\\><~|&;$*?#()`", c)) {
      return {}; // a reserved character outside quotes
    } else {
      word += c;
    }
    inWord = true;
  }
  if (quoted)
    return {};
  if (inWord)
    words.push_back(word);

  for (std::string &w : words) {
    if (w == "%f")
      continue;
    std::string literal;
    for (std::size_t i = 0; i < w.size(); ++i) {
      if (w[i] == '%' && (++i == w.size() || w[i] != '%'))
        return {};
      literal += w[i];
    }
    w = literal;
  }
  return words;
}

const std::string kDesktopFile = "pixamp-qvk-viewer.desktop";

// Globs shaped as shared-mime-info ships them: one extension in two cases,
// one extension under two weights, two extensions of one type.
const char *const kSystemGlobs = "# made for the test\n"
                                 "50:audio/mpeg:*.mp3\n"
                                 "50:audio/x-wav:*.wav\n"
                                 "50:text/x-c++src:*.C:cs\n"
                                 "50:text/x-c++src:*.C\n"
                                 "50:text/x-csrc:*.c:cs\n"
                                 "50:text/x-csrc:*.c\n"
                                 "50:audio/x-mpegurl:*.m3u\n"
                                 "60:application/vnd.apple.mpegurl:*.m3u\n"
                                 "50:image/jpeg:*.jpg\n"
                                 "50:image/jpeg:*.jpeg\n";

// A temporary HOME with its own XDG folders and a system data folder that
// holds the globs above and a rival handler, which xdg-mime picks for these
// types until a default is set. Nothing of the real user's is read or changed.
class FileTypeHome : public ::testing::Test {
protected:
  FileTypeHome() {
    fs::create_directories(home());
    fs::create_directories(dir_ / "system/mime");
    fs::create_directories(dir_ / "system/applications");
    writeFile(dir_ / "system/mime/globs2", kSystemGlobs);
    writeFile(dir_ / "system/applications/rival.desktop",
              "[Desktop Entry]\nType=Application\nName=Rival\nExec=/bin/true %f\nInitialPreference=9\n"
              "MimeType=audio/mpeg;audio/x-wav;application/x-qvk-qvkx;\n");
    fs::create_directories(dir_ / "bin");
    viewer_ = (dir_ / "bin/viewer").string();
    makeProgram(viewer_, "exit 0");

    set("HOME", home().string());
    set("XDG_DATA_HOME", data().string());
    set("XDG_CONFIG_HOME", (home() / "config").string());
    set("XDG_DATA_DIRS", (dir_ / "system").string());
    set("XDG_CONFIG_DIRS", (dir_ / "sysconfig").string());
    // Outside every known desktop, xdg-mime works on the files named above.
    for (const char *name : {"XDG_CURRENT_DESKTOP", "XDG_MENU_PREFIX", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                             "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                             "LXQT_SESSION_CONFIG", "DESKTOP"})
      set(name, std::nullopt);
  }

  ~FileTypeHome() override {
    // Latest first, so that a variable set twice gets its first value back.
    while (!env_.empty())
      env_.pop_back();
  }

  void set(const char *name, std::optional<std::string> value) {
    env_.push_back(std::make_unique<EnvGuard>(name, std::move(value)));
  }

  static void makeProgram(const fs::path &file, const std::string &body) {
    writeFile(file, "#!/bin/sh\n" + body + "\n");
    fs::permissions(file, fs::perms::owner_all);
  }

  // Stand-ins for xdg-mime and update-mime-database that note each run in
  // the file `record()`, found first in PATH (or alone in it, `only`).
  void standInTools(const std::string &xdgMime, const std::string &updater, bool only = false) {
    fs::remove_all(dir_ / "fake");
    fs::create_directories(dir_ / "fake");
    const std::string note = "printf '%s\\n' \"${0##*/} $*\" >> \"$RECORD\"\n";
    if (!xdgMime.empty())
      makeProgram(dir_ / "fake/xdg-mime", note + xdgMime);
    if (!updater.empty())
      makeProgram(dir_ / "fake/update-mime-database", note + updater);
    set("RECORD", record().string());
    set("PATH", (dir_ / "fake").string() + (only ? "" : std::string(":") + std::getenv("PATH")));
  }

  fs::path home() const { return dir_ / "home"; }
  fs::path data() const { return home() / "data"; }
  fs::path desktopPath(const std::string &file = kDesktopFile) const { return data() / "applications" / file; }
  fs::path record() const { return dir_ / "record"; }
  const std::string &viewer() const { return viewer_; }

  // Everything ftype writes on standard output.
  static std::string traced(const std::string &path, const std::string &extensions) {
    ::testing::internal::CaptureStdout();
    ftype(path, extensions, false);
    return ::testing::internal::GetCapturedStdout();
  }

  static std::string defaultFor(const std::string &type) {
    return testing_support::commandOutput("xdg-mime query default " + type + " 2>/dev/null");
  }

  std::vector<std::string> filesUnderHome() const {
    std::vector<std::string> files;
    for (const auto &entry : fs::recursive_directory_iterator(home()))
      files.push_back(fs::relative(entry.path(), home()).string());
    return files;
  }

  static std::string keyOf(const std::string &entry, const std::string &key) {
    std::istringstream lines(entry);
    for (std::string line; std::getline(lines, line);)
      if (line.rfind(key + "=", 0) == 0)
        return line.substr(key.size() + 1);
    return "(no " + key + ")";
  }

private:
  testing_support::TempDir dir_;
  std::vector<std::unique_ptr<EnvGuard>> env_;
  std::string viewer_;
};

TEST_F(FileTypeHome, MakesTheProgramTheDefaultForEachExtension) {
  ASSERT_EQ(defaultFor("audio/mpeg"), "rival.desktop\n");

  ftype(viewer(), "mp3;wav", false);

  EXPECT_EQ(defaultFor("audio/mpeg"), kDesktopFile + "\n");
  EXPECT_EQ(defaultFor("audio/x-wav"), kDesktopFile + "\n");
  std::string entry = readFile(desktopPath());
  EXPECT_EQ(keyOf(entry, "Exec"), viewer() + " %f");
  EXPECT_EQ(keyOf(entry, "MimeType"), "audio/mpeg;audio/x-wav;");
  // Both types were known: nothing is declared.
  EXPECT_FALSE(fs::exists(data() / "mime"));
}

TEST_F(FileTypeHome, DeclaresATypeForAnExtensionWithoutOne) {
  ftype(viewer(), "qvkx", false);

  EXPECT_TRUE(fs::is_regular_file(data() / "mime/packages/pixamp-qvk-qvkx.xml"));
  EXPECT_NE(readFile(data() / "mime/globs2").find("application/x-qvk-qvkx:*.qvkx"), std::string::npos);
  EXPECT_EQ(defaultFor("application/x-qvk-qvkx"), kDesktopFile + "\n");

  // The declared type is found the next time, whatever the extension's case.
  std::string again = traced(viewer(), "QVKX");
  EXPECT_EQ(again, "\nvext[i]: QVKX \nparams: write " + desktopPath().string() + "\nxdg-mime default " +
                       kDesktopFile + " application/x-qvk-qvkx");
}

TEST_F(FileTypeHome, NormalisesTheListAndTracesIt) {
  struct Case {
    const char *extensions;
    const char *elements; // the vext trace
    std::vector<std::string> types;
  };
  const Case cases[] = {
      {"mp3;wav", "\nvext[i]: mp3\nvext[i]: wav ", {"audio/mpeg", "audio/x-wav"}},
      {"mp3;;wav", "\nvext[i]: mp3\nvext[i]: wav ", {"audio/mpeg", "audio/x-wav"}},
      {";mp3", "\nvext[i]: mp3 ", {"audio/mpeg"}},
      // Three separators collapse to two, leaving one empty element.
      {"mp3;;;wav", "\nvext[i]: mp3\nvext[i]: \nvext[i]: wav ", {"audio/mpeg", "audio/x-wav"}},
      // A separator at the end survives the trimming: the blank after it is the last element.
      {"mp3;", "\nvext[i]: mp3\nvext[i]:  ", {"audio/mpeg"}},
      {" mp3 ; wav", "\nvext[i]:  mp3 \nvext[i]:  wav ", {"audio/mpeg", "audio/x-wav"}},
  };
  for (const Case &c : cases) {
    std::string params = "write " + desktopPath().string();
    for (const std::string &type : c.types)
      params += "\nxdg-mime default " + kDesktopFile + " " + type;
    EXPECT_EQ(traced(viewer(), c.extensions), c.elements + std::string("\nparams: ") + params) << c.extensions;
  }
}

TEST_F(FileTypeHome, FindsTypesAsSharedMimeInfoMatchesGlobs) {
  // The user's own database comes before the system's.
  fs::create_directories(data() / "mime");
  writeFile(data() / "mime/globs2", "50:audio/x-users-wav:*.wav\n");
  struct Case {
    const char *extensions;
    const char *types;
  };
  const Case cases[] = {
      {"c", "text/x-csrc;"},       {"C", "text/x-c++src;"},
      {"MP3", "audio/mpeg;"},      {"m3u", "application/vnd.apple.mpegurl;"},
      {"jpg;jpeg", "image/jpeg;"}, {"wav", "audio/x-users-wav;"},
  };
  for (const Case &c : cases) {
    ftype(viewer(), c.extensions, false);
    EXPECT_EQ(keyOf(readFile(desktopPath()), "MimeType"), c.types) << c.extensions;
  }
  EXPECT_FALSE(fs::exists(data() / "mime/packages"));
}

TEST_F(FileTypeHome, RefusedInputChangesNothing) {
  standInTools("exit 0", "exit 0");
  struct Case {
    std::string path, extensions;
  };
  const Case cases[] = {
      {viewer(), "mp3;rm -rf"},
      {viewer(), "../x"},
      {viewer(), "a b"},
      {viewer(), ""},
      {viewer(), ";;"},
      {viewer(), "mp3;wav/x"},
      {viewer(), "mp3;$(touch pwned)"},
      {viewer(), "mp3;*"},
      {viewer(), "mp3;x\n"},
      {viewer(), "mp3;\xc3\xa9t\xc3\xa9"},
      // A relative program, a folder, and what no desktop entry can name.
      {"", "mp3"},
      {"bin/viewer", "mp3"},
      {"/opt/apps/", "mp3"},
      {"/opt/a=b/viewer", "mp3"},
      {"/opt/view\ner", "mp3"},
      {"/opt/tab\there", "mp3"},
  };
  for (const Case &c : cases) {
    std::string trace = traced(c.path, c.extensions);
    EXPECT_EQ(trace.substr(trace.rfind("\nparams: ")), "\nparams: ") << c.path << " " << c.extensions;
    EXPECT_EQ(filesUnderHome(), std::vector<std::string>{}) << c.path << " " << c.extensions;
    EXPECT_FALSE(fs::exists(record())) << c.path << " " << c.extensions;
  }
}

TEST_F(FileTypeHome, MissingToolChangesNothing) {
  struct Case {
    const char *xdgMime, *updater; // stand-ins alone in PATH; empty: missing
    const char *extensions;
  };
  const Case cases[] = {
      {"", "exit 0", "mp3"},
      // Only a new type needs the database updated.
      {"exit 0", "", "qvkx"},
  };
  for (const Case &c : cases) {
    standInTools(c.xdgMime, c.updater, true);
    std::string trace = traced(viewer(), c.extensions);
    EXPECT_EQ(trace.substr(trace.rfind("\nparams: ")), "\nparams: ") << c.extensions;
    EXPECT_EQ(filesUnderHome(), std::vector<std::string>{}) << c.extensions;
    EXPECT_FALSE(fs::exists(record())) << c.extensions;
  }
}

TEST_F(FileTypeHome, ExecNamesTheProgramWhateverItsPathHolds) {
  struct Case {
    std::string path, desktopFile;
  };
  const Case cases[] = {
      {"/opt/My Viewer/viewer", kDesktopFile},
      {"/opt/it's \"quoted\"/viewer", kDesktopFile},
      {"/opt/$HOME/`id`/viewer", kDesktopFile},
      {"/opt/back\\slash\\/viewer", kDesktopFile},
      {"/opt/100%/viewer", kDesktopFile},
      {"/opt/100%f/viewer", kDesktopFile},
      {"/opt/a;b&c|d<e>f~g*h?i#j(k)/viewer", kDesktopFile},
      {"/opt/ lead/viewer", kDesktopFile},
      {"/opt/plain/viewer", kDesktopFile},
      // The desktop file's name keeps only what is safe in any file name.
      {"/opt/apps/My Viewer.AppImage", "pixamp-qvk-My_Viewer.desktop"},
      {"/opt/apps/../../etc/x.y", "pixamp-qvk-x.desktop"},
      {"/opt/apps/.hidden", "pixamp-qvk-_hidden.desktop"},
      {"/opt/apps/\xc3\xa9t\xc3\xa9", "pixamp-qvk-__t__.desktop"},
  };
  for (const Case &c : cases) {
    ftype(c.path, "mp3", false);
    std::string exec = keyOf(readFile(desktopPath(c.desktopFile)), "Exec");
    EXPECT_EQ(execArguments(exec), (std::vector<std::string>{c.path, "%f"})) << c.path << " gave " << exec;
  }
  // Nothing was written anywhere else.
  for (const auto &entry : fs::directory_iterator(data() / "applications"))
    EXPECT_EQ(entry.path().extension(), ".desktop") << entry.path();
}

TEST_F(FileTypeHome, ReplacesPlantedLinksWithoutWritingThroughThem) {
  const fs::path victim = home() / "../victim";
  writeFile(victim, "precious");
  const fs::path package = data() / "mime/packages/pixamp-qvk-qvkx.xml";
  fs::create_directories(desktopPath().parent_path());
  fs::create_directories(package.parent_path());
  fs::create_symlink(victim, desktopPath());
  fs::create_symlink(victim, package);

  ftype(viewer(), "mp3;qvkx", false);

  EXPECT_EQ(readFile(victim), "precious");
  EXPECT_FALSE(fs::is_symlink(desktopPath()));
  EXPECT_FALSE(fs::is_symlink(package));
  EXPECT_EQ(keyOf(readFile(desktopPath()), "MimeType"), "audio/mpeg;application/x-qvk-qvkx;");
  EXPECT_EQ(defaultFor("application/x-qvk-qvkx"), kDesktopFile + "\n");
  // No temporary file is left behind.
  for (const fs::path &folder : {desktopPath().parent_path(), package.parent_path()})
    for (const auto &entry : fs::directory_iterator(folder))
      EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
}

TEST_F(FileTypeHome, StopsAtTheFirstStepThatFails) {
  standInTools("exit 0", "exit 1");

  ftype(viewer(), "mp3;qvkx", false);

  EXPECT_TRUE(fs::exists(data() / "mime/packages/pixamp-qvk-qvkx.xml"));
  EXPECT_EQ(readFile(record()), "update-mime-database " + (data() / "mime").string() + "\n");
  EXPECT_FALSE(fs::exists(desktopPath()));
}

TEST_F(FileTypeHome, ReturnsOnlyOnceEveryCommandHasEnded) {
  // Each run notes its start at once and its end a moment later.
  standInTools("sleep 0.3; echo end >> \"$RECORD\"", "exit 0");

  ftype(viewer(), "mp3;wav", false);

  EXPECT_EQ(readFile(record()), "xdg-mime default " + kDesktopFile + " audio/mpeg\nend\n" +
                                    "xdg-mime default " + kDesktopFile + " audio/x-wav\nend\n");
  EXPECT_EQ(testing_support::zombieChildren(), 0);
}

} // namespace
