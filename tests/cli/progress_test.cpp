// The progress lines, and how often and where they are written.
#include "progress_display.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(ProgressLine, ShowsShareAndPositionAndTimeLeft) {
  const struct {
    double length, position, elapsed;
    std::string line;
  } cases[] = {
      {240, 0, 0, "a.mp3    0%  0:00 / 4:00"},
      {240, 100, 20, "a.mp3   41%  1:40 / 4:00  0:28 left"},
      {240, 240, 48, "a.mp3  100%  4:00 / 4:00"},
      {240, 300, 50, "a.mp3  100%  4:00 / 4:00"}, // the encoder's position runs a little past the audio
      {3725, 3600, 90, "a.mp3   96%  1:00:00 / 1:02:05  0:03 left"},
      {0, 0, 1, "a.mp3    0%  0:00 / 0:00"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(progressLine("a.mp3", c.length, c.position, c.elapsed), c.line) << c.position;
}

TEST(SecondsOfClock, ReadsTheEncodersPosition) {
  const std::pair<std::string, double> cases[] = {
      {"00:00:00", 0}, {"00:01:40", 100}, {"01:02:05", 3725}, {"", -1}, {"1:02:05", -1}, {"00:01:4x", -1},
  };
  for (const auto &[text, seconds] : cases)
    EXPECT_EQ(secondsOfClock(text), seconds) << text;
}

// What a display wrote, with a clock the test moves.
struct Screen {
  double now = 0;
  char *text = nullptr;
  std::size_t size = 0;
  std::FILE *out = open_memstream(&text, &size);
  ~Screen() {
    std::fclose(out);
    std::free(text);
  }
  std::string written() {
    std::fflush(out);
    return std::string(text, size);
  }
};

TEST(ProgressDisplay, WritesPlainLinesAtMostEveryFiveSeconds) {
  Screen screen;
  {
    ProgressDisplay display(screen.out, false, 80, [&] { return screen.now; });
    const int a = display.begin("a.mp3", 100);
    for (screen.now = 0; screen.now <= 12; screen.now += 1)
      display.advance(a, screen.now * 2);
    display.end(a, "a.mp3: made a.mp4");
  }
  EXPECT_EQ(screen.written(), "a.mp3: converting 1:40 of audio\n"
                              "a.mp3   10%  0:10 / 1:40  0:45 left\n"
                              "a.mp3   20%  0:20 / 1:40  0:40 left\n"
                              "a.mp3: made a.mp4\n");
}

// On a terminal the running conversions keep one line each: every redraw
// goes back over them, and a finished one's last word takes their place.
TEST(ProgressDisplay, RedrawsTheLiveLinesInPlace) {
  Screen screen;
  {
    ProgressDisplay display(screen.out, true, 30, [&] { return screen.now; });
    const int a = display.begin("a.mp3", 100);
    const int b = display.begin("a very long name that cannot fit.mp3", 100);
    screen.now = 0.05;
    display.advance(a, 50); // too soon after the last redraw: not shown yet
    screen.now = 1;
    display.advance(b, 10);
    display.end(a, "a.mp3: made");
    display.end(b, "b: made");
  }
  EXPECT_EQ(screen.written(), "\x1b[J" "a.mp3    0%  0:00 / 1:40\n"
                              "\x1b[1F\x1b[J" "a.mp3    0%  0:00 / 1:40\n"
                              "a very long name that cannot \n"
                              "\x1b[2F\x1b[J" "a.mp3   50%  0:50 / 1:40  0:0\n"
                              "a very long name that cannot \n"
                              "\x1b[2F\x1b[J" "a.mp3: made\n"
                              "a very long name that cannot \n"
                              "\x1b[1F\x1b[J" "b: made\n");
}

TEST(ProgressDisplay, NeverLetsANameMoveTheCursor) {
  Screen screen;
  {
    ProgressDisplay display(screen.out, false, 80, [&] { return screen.now; });
    display.begin("evil\x1b[2J\n.mp3", 10);
  }
  EXPECT_EQ(screen.written(), "evil [2J .mp3: converting 0:10 of audio\n");
}

} // namespace
