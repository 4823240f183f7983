// The music library demo as a program: what it says, and how it ends, when
// it is given something it cannot show. It runs without a display here, so
// it can only speak on standard error.
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testing_support::commandOutput;
using testing_support::TempDir;
using testing_support::writeFile;

// What the program writes on both outputs, then its exit status.
std::string run(const std::string &arguments) {
  return commandOutput("env -u DISPLAY " MUSIC_LIBRARY_PROGRAM " " + arguments + " 2>&1; echo \"exit $?\"");
}

TEST(Program, SaysWhyItCannotShowADatabaseAndFails) {
  TempDir dir;
  writeFile(dir / "notes.txt",
            "Not a database, just some words that fill more than one page of SQLite's." + std::string(1000, '.'));
  const std::string missing = (dir / "missing.db").string();
  const std::string text = (dir / "notes.txt").string();
  const struct {
    std::string arguments, said;
  } cases[] = {
      {missing, "music_library: There is no file " + missing + ".\nexit 1\n"},
      {text, "music_library: " + text + " is not an SQLite database.\nexit 1\n"},
      {dir.path().string(),
       "music_library: " + dir.path().string() + " is a folder, not an SQLite database.\nexit 1\n"},
      {text + " " + missing, "usage: music_library [FLTK options] [SQLite database]\nexit 2\n"},
      {"--help", "usage: music_library [FLTK options] [SQLite database]\nexit 2\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.arguments);
    EXPECT_EQ(run(c.arguments), c.said);
  }
}

} // namespace
