/*
 * Checks the pure helpers around the encoder runs: the two ffmpeg command lines that
 * encoderCommands fills in, the text for how long the still picture lasts, the ProgressReader that
 * pulls the audio length and the current position out of the encoder's output, and the trimming of
 * that output to its last lines or to what follows the version banner. Command lines are judged by
 * splitting them back with pixlib::splitCommandLine, so quoting is checked by argument position
 * rather than by spacing. ProgressReader keeps state between read calls, so each case gets a fresh
 * reader and feeds its chunks in order.
 */
#include "encoder.h"

#include "test_support.h"
#include "threads/threads.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace fs = std::filesystem;

namespace {

TEST(EncoderCommands, FillTheTemplatesInOrder) {
  // By where each one lands in the two templates, the arguments are the source picture, the scaled
  // picture, the audio and the video output.
  EncoderCommands cmd = encoderCommands(R"(C:\Photos\sun.jpg)", R"(C:\Photos\sun.jpgtemp.jpeg)", R"(D:\Songs\tune.mp3)",
                                        R"(D:\Songs\tune.mp4)");
  // The text is compared exactly, double spaces included, so any change to the template's spacing
  // must be made here too; the next test checks the arguments without depending on spacing.
  EXPECT_EQ(cmd.picture, R"(ffmpeg -y -i "C:\Photos\sun.jpg" -pix_fmt yuvj420p  -qscale: 1 -vf scale=-1:768 )"
                         R"("C:\Photos\sun.jpgtemp.jpeg")");
  EXPECT_EQ(cmd.video, R"(ffmpeg -y -r 2 -loop 1 -f image2    -i "C:\Photos\sun.jpgtemp.jpeg" -i "D:\Songs\tune.mp3" )"
                       R"(-acodec copy -vf "[in]scale=trunc(iw/(iw/512)/2)*2:trunc(ih/(iw/512)/2)*2[out]" )"
                       R"(-vcodec libx264  -preset ultrafast -shortest   "D:\Songs\tune.mp4")");
}

// Whatever a picked file is called, each path reaches the encoder as exactly
// one argument, and nothing in it is taken for an option or a placeholder.
TEST(EncoderCommands, EveryPathStaysOneArgument) {
  // Each path adds a hazard: spaces, embedded double quotes with option-like words, a trailing
  // backslash, a backslash before a quote, dollar signs, a tab, single quotes and a semicolon.
  const std::string paths[] = {
      "/home/u/plain.jpg",
      "/home/u/my photos/sun.jpg",
      R"(/home/u/say "cheese" -y -f null.jpg)",
      R"(/home/u/ends in a backslash\)",
      R"(/home/u/back\slash\"quote.jpg)",
      "/home/u/file.mp3 file_.mp4 $file.jpg $fileconv.jpg.jpg",
      "/home/u/tab\tand 'single' $HOME;rm -rf x.jpg",
  };
  for (const std::string &path : paths) {
    SCOPED_TRACE(path);
    EncoderCommands cmd = encoderCommands(path, path + "temp.jpeg", path + ".mp3", path + ".mp4");
    const std::vector<std::string> picture = pixlib::splitCommandLine(cmd.picture);
    // ASSERT rather than EXPECT, because a wrong count would let the indexes below run past the
    // vector; the 11 words put the input at 3 and the output at 10.
    ASSERT_EQ(picture.size(), 11u);
    EXPECT_EQ(picture[3], path);
    EXPECT_EQ(picture[10], path + "temp.jpeg");

    const std::vector<std::string> video = pixlib::splitCommandLine(cmd.video);
    // Counting the 22 words of the template gives the scaled picture at 9, the audio at 11, the
    // filter at 15 and the output last, at 21.
    ASSERT_EQ(video.size(), 22u);
    EXPECT_EQ(video[9], path + "temp.jpeg");
    EXPECT_EQ(video[11], path + ".mp3");
    EXPECT_EQ(video[21], path + ".mp4");
    EXPECT_EQ(video[15], "[in]scale=trunc(iw/(iw/512)/2)*2:trunc(ih/(iw/512)/2)*2[out]");

    // With 61.3 as a fifth argument the command has 23 words and the whole number "61" at index 7;
    // the inputs then sit two places later and the output one place later than without it.
    const std::vector<std::string> exact =
        pixlib::splitCommandLine(encoderCommands(path, path + "temp.jpeg", path + ".mp3", path + ".mp4", 61.3).video);
    ASSERT_EQ(exact.size(), 23u);
    EXPECT_EQ(exact[7], "61");
    EXPECT_EQ(exact[11], path + "temp.jpeg");
    EXPECT_EQ(exact[13], path + ".mp3");
    EXPECT_EQ(exact[22], path + ".mp4");
  }
}

// The picture's last frame, shown half a second, must end with the audio
// at the latest, and there is always one frame.
TEST(EncoderCommands, StillPictureEndsWithTheAudio) {
  // The expected text is the audio length rounded down to a half second, never below 0.5: 12.74
  // gives "12.5" and 0.2 gives "0.5"; whole values print without a fraction, so 1.0 gives "1" and
  // 36000.25 gives "36000".
  const std::pair<double, std::string> cases[] = {
      {0, "0.5"}, {0.2, "0.5"}, {0.5, "0.5"}, {0.99, "0.5"}, {1.0, "1"}, {12.3298, "12"}, {12.5, "12.5"}, {12.74, "12.5"},
      {3599.9, "3599.5"}, {36000.25, "36000"},
  };
  for (const auto &[seconds, text] : cases)
    EXPECT_EQ(stillSeconds(seconds), text) << seconds;
}

// One scenario: the chunks are fed in order, durationBefore is the length known before the first
// read, and duration and time are the values expected after the last read.
struct ProgressCase {
  const char *what;
  std::vector<std::string> chunks;
  std::string durationBefore, duration, time;
};

TEST(ProgressReader, FindsTheLengthAndThePosition) {
  const std::string picture = "Input #0, image2, from 'a.jpg':\n  Duration: 00:00:00.04, start: 0.000000\n"
                              "  Stream #0:0: Video: mjpeg\n";
  const std::string song = "Input #1, mp3, from 'b.mp3':\n  Duration: 00:03:25.67, start: 0.025056\n";
  const std::string audio = "  Stream #1:0: Audio: mp3, 44100 Hz, stereo\n";
  // The cases show the rules: a Duration counts only if an Audio stream line follows it, so the
  // picture's own length is skipped; values are cut to hh:mm:ss; text split across chunks is still
  // found; the first time= of a chunk wins; a zero position is dropped until the length is known;
  // and a found length is never replaced.
  const ProgressCase cases[] = {
      {"the picture's zero length is skipped", {picture + song + audio}, "", "00:03:25", ""},
      {"a length without a later audio line is not taken", {picture + song}, "", "", ""},
      {"the length and the audio line in different chunks", {picture, song, audio}, "", "00:03:25", ""},
      {"a length cut across chunks", {picture + "  Duration: 00:0", "3:25.67, start\n" + audio}, "", "00:03:25", ""},
      {"a progress line only", {"frame=  5 fps=0.0 size= 0kB time=00:01:10.52 bitrate=0.0kbits/s\r"},
       "00:03:25", "00:03:25", "00:01:10"},
      {"the first position of a chunk", {"time=00:00:01.00 x\rtime=00:00:02.00 x\r"}, "00:03:25", "00:03:25",
       "00:00:01"},
      {"a zero position is cut away while the length is unknown", {"time=00:00:00.50 bitrate\r"}, "", "", ""},
      {"a zero position is shown once the length is known", {"time=00:00:00.50 bitrate\r"}, "00:03:25", "00:03:25",
       "00:00:00"},
      {"no match keeps what was there", {"nothing to see\n"}, "00:03:25", "00:03:25", ""},
      {"the length is read once", {song + audio, "Duration: 00:09:09.00 Audio:"}, "", "00:03:25", ""},
  };
  for (const ProgressCase &c : cases) {
    SCOPED_TRACE(c.what);
    ProgressReader reader;
    // duration is both input and output, so a case can start with the length already known; time
    // always starts empty.
    std::string duration = c.durationBefore, time;
    for (const std::string &chunk : c.chunks)
      reader.read(chunk, duration, time);
    EXPECT_EQ(duration, c.duration);
    EXPECT_EQ(time, c.time);
  }
}

TEST(ProgressReader, KeepsThePreviousPositionWhenAChunkHasNone) {
  ProgressReader reader;
  std::string duration = "00:03:25", time;
  // The second chunk has no time=, so the position must stay at 00:01:10 rather than being
  // cleared.
  reader.read("time=00:01:10.52\r", duration, time);
  reader.read("[mp4 @ 0x1] some warning\n", duration, time);
  EXPECT_EQ(time, "00:01:10");
}

TEST(LastLines, TakesTheLastLinesWithText) {
  // Blank and space-only lines are dropped, \r and \r\n both end a line, and each kept line ends
  // with \n; the last three lines with text here are b, c and d.
  EXPECT_EQ(lastLines("a\nb\r\n\nc\rd\n  \n", 3), "b\nc\nd\n");
  EXPECT_EQ(lastLines("only", 5), "only\n");
  EXPECT_EQ(lastLines("", 5), "");
}

TEST(LastLines, CutsLongLinesOutsideUtf8Sequences) {
  // The third argument is the byte limit per line: a longer line is cut at the limit and gets
  // "...", and a cut that would split a multibyte sequence backs up to the start of that sequence.
  EXPECT_EQ(lastLines("abcdef\nxy\n", 5, 4), "abcd...\nxy\n");
  EXPECT_EQ(lastLines("ab\xc3\xa7" "d\n", 5, 3), "ab...\n") << "the two bytes of a c-cedilla stay together";
  EXPECT_EQ(lastLines("ab\xc3\xa7" "d\n", 5, 4), "ab\xc3\xa7...\n");
}

TEST(VideoMade, NeedsANonEmptyFile) {
  testing_support::TempDir dir;
  const fs::path video = dir / "v.mp4";
  // Only an existing, non-empty regular file counts: a missing file, an empty file and a folder
  // all give false.
  EXPECT_FALSE(videoMade(video.string())) << "missing";
  testing_support::writeFile(video, "");
  EXPECT_FALSE(videoMade(video.string())) << "empty";
  testing_support::writeFile(video, "data");
  EXPECT_TRUE(videoMade(video.string()));
  EXPECT_FALSE(videoMade(dir.path().string())) << "a folder";
}

TEST(WithoutBanner, KeepsOnlyWhatTheRunSaid) {
  const std::string report =
      "ffmpeg version 5.1.9-0+deb12u1 Copyright (c) 2000-2026 the FFmpeg developers\n"
      "  built with gcc 12 (Debian 12.2.0-14+deb12u1)\n"
      "  configuration: --prefix=/usr --enable-gpl\n"
      "  libavutil      57. 28.100 / 57. 28.100\n"
      "  libswresample   4.  7.100 /  4.  7.100\n"
      "[image2 @ 0x55] Could find no file\n"
      "  libx264 settings stay: they are not version lines\n"
      "a.jpg: No such file or directory\n";
  // The version line and the indented build, configuration and library-version lines after it go;
  // an indented line of other text, like the libx264 one, stays, so the cut depends on content,
  // not on indentation.
  EXPECT_EQ(withoutBanner(report), "[image2 @ 0x55] Could find no file\n"
                                   "  libx264 settings stay: they are not version lines\n"
                                   "a.jpg: No such file or directory\n");
  // Text with no line end at all comes back unchanged.
  EXPECT_EQ(withoutBanner("no line end"), "no line end");
}

} // namespace
