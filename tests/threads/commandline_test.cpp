/*
 * Checks splitCommandLine against a table of lines and the exact words each must yield under the
 * Windows rules, and checks that whatever quoteArgument makes of an argument splits back into that
 * same argument, alone or followed by a copy.
 */
#include "threads/threads.h"

#include <gtest/gtest.h>

using namespace pixlib;
using Args = std::vector<std::string>;

namespace {

TEST(SplitCommandLine, FollowsTheWindowsRules) {
  // Backslashes count only before a quote: four backslashes and a quote give two backslashes and
  // open a group; three and a quote give one backslash and a literal quote; inside a group a
  // doubled quote gives one quote and the group goes on.
  const struct {
    std::string line;
    Args args;
  } cases[] = {
      {"", {}},
      {" \t ", {}},
      {"prog", {"prog"}},
      {"  prog  ", {"prog"}},
      {"prog\ta\t\tb", {"prog", "a", "b"}},
      {"prog a\nb", {"prog", "a\nb"}},
      {R"(prog "abc" d e)", {"prog", "abc", "d", "e"}},
      {R"(prog a\\\b d"e f"g h)", {"prog", R"(a\\\b)", "de fg", "h"}},
      {R"(prog a\\\"b c d)", {"prog", R"(a\"b)", "c", "d"}},
      {R"(prog a\\\\"b c" d e)", {"prog", R"(a\\b c)", "d", "e"}},
      {R"(prog a"b"" c d)", {"prog", R"(ab" c d)"}},
      {R"(prog "" "")", {"prog", "", ""}},
      {R"(prog a\)", {"prog", R"(a\)"}},
      {R"(prog "a\\")", {"prog", R"(a\)"}},
      {R"(prog "unclosed arg)", {"prog", "unclosed arg"}},
      // The program word: quotes group, backslashes stay.
      {R"("C:\Program Files\x.exe" -i "in put.jpg")", {R"(C:\Program Files\x.exe)", "-i", "in put.jpg"}},
      {R"(C:\dir\"quoted part"x a)", {R"(C:\dir\quoted partx)", "a"}},
      {R"(prog\" a)", {R"(prog\ a)"}}, // an unclosed quote takes the rest
      // The encoder's command, with blanks in the paths and in the runs of blanks.
      {R"(ffmpeg -y -r 2 -loop 1 -f image2    -i "/tmp/p conv.jpg" -i "/home/u/My Music/a.mp3" -acodec copy )"
       R"(-vf "[in]scale=trunc(iw/(iw/512)/2)*2:trunc(ih/(iw/512)/2)*2[out]" -vcodec libx264  -preset ultrafast )"
       R"(-shortest   "/home/u/My Music/a.mp4")",
       {"ffmpeg", "-y", "-r", "2", "-loop", "1", "-f", "image2", "-i", "/tmp/p conv.jpg", "-i",
        "/home/u/My Music/a.mp3", "-acodec", "copy", "-vf", "[in]scale=trunc(iw/(iw/512)/2)*2:trunc(ih/(iw/512)/2)*2[out]",
        "-vcodec", "libx264", "-preset", "ultrafast", "-shortest", "/home/u/My Music/a.mp4"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(splitCommandLine(c.line), c.args) << c.line;
}

TEST(QuoteArgument, SplitsBackToTheSameArgument) {
  // Empty and blank arguments, quotes, and runs of backslashes at the very end, whose meaning
  // changes if a quote follows them, plus a UTF-8 name.
  const std::string nasty[] = {"plain", "", " ", "two words", "tab\t", "line\nbreak", "\"", "\"\"", "a\"b",
                               "\\", "\\\\", "a\\", "\\\"", "\\\\\"", "a\\\\\"b\\", "\"a b\\\"",
                               "C:\\Program Files\\", "/home/u/My Music/ção.mp3", "end\\\\"};
  for (const std::string &x : nasty) {
    EXPECT_EQ(splitCommandLine("prog " + quoteArgument(x)), (Args{"prog", x})) << x;
    // Quoting the same argument twice shows that the quoted form ends where it should and takes in
    // neither the blank nor the next argument.
    EXPECT_EQ(splitCommandLine("prog " + quoteArgument(x) + " " + quoteArgument(x)), (Args{"prog", x, x})) << x;
  }
  EXPECT_EQ(quoteArgument("plain"), "plain");
  EXPECT_EQ(quoteArgument("/no/blanks.mp4"), "/no/blanks.mp4");
}

} // namespace
