// Telling a finished MP4 from one the encoder left unfinished or wrong, on
// files the encoder made and on damaged copies of them.
#include "mp4_boxes.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::shellQuote;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Fixture that builds the encoder-made videos and their damaged copies once for the whole suite,
// in one shared temporary folder.
class Mp4Boxes : public testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new TempDir;
    // Both sources end in a blank so they concatenate directly. Each lasts 2 s, and -shortest
    // stops the muxed file at the shorter stream.
    const std::string picture = "-f lavfi -i color=c=red:s=64x48:d=2 ";
    const std::string sound = "-f lavfi -i sine=duration=2 ";
    // The "+faststart" file has its movie box moved ahead of the media data, so the check must
    // accept the index in either place.
    const std::pair<const char *, std::string> makes[] = {
        {"whole.mp4", picture + sound + "-c:v libx264 -c:a aac -shortest"},
        {"index first.mp4", picture + sound + "-c:v libx264 -c:a aac -shortest -movflags +faststart"},
        {"no sound.mp4", picture + "-c:v libx264"},
        {"no picture.mp4", sound + "-c:a aac"},
        {"song.mp3", sound + "-c:a libmp3lame"},
    };
    for (const auto &[name, options] : makes)
      ASSERT_EQ(std::system(("ffmpeg -v error -y " + options + " " + shellQuote(path(name)) + " </dev/null").c_str()), 0)
          << name;
    // Every damaged copy comes from whole.mp4. One keeps its first half, one loses its final byte,
    // and one has its first byte replaced.
    const std::string whole = readFile(path("whole.mp4"));
    writeFile(path("cut.mp4"), whole.substr(0, whole.size() / 2));
    writeFile(path("last byte gone.mp4"), whole.substr(0, whole.size() - 1));
    std::string grown = whole;
    // Byte 0 is the high byte of the first box's big-endian 32-bit size, so the size becomes
    // 0x7F0000xx, far past the file's end.
    grown[0] = '\x7f'; // the first box claims two gigabytes
    writeFile(path("box past the end.mp4"), grown);
    writeFile(path("junk.mp4"), "junk");
    writeFile(path("empty.mp4"), "");
    // A file-type box, then media data whose 64-bit size runs to the end,
    // with no index at all.
    writeFile(path("no index.mp4"), std::string("\0\0\0\x10" "ftypisom\0\0\0\0", 16) +
                                        std::string("\0\0\0\x01" "mdat\0\0\0\0\0\0\0\x14" "abcd", 20));
  }
  static void TearDownTestSuite() { delete dir; }
  static std::string path(const std::string &name) { return (dir->path() / name).string(); }
  static TempDir *dir;
};
TempDir *Mp4Boxes::dir;

// An empty string means the video is playable. The MP3 and the four-byte junk file get the
// cut-short message; only the empty file gets "not an MP4". The no-index file's boxes do all fit:
// its mdat uses size 1 with a 64-bit size of 0x14 = 20, which is 8 header bytes, 8 size bytes and
// the 4 bytes "abcd". That leaves only the missing movie box to report.
TEST_F(Mp4Boxes, PassOnlyAWholeVideoWithPictureAndSound) {
  const std::pair<const char *, std::string> cases[] = {
      {"whole.mp4", ""},
      {"index first.mp4", ""},
      {"no sound.mp4", "the video made has no sound"},
      {"no picture.mp4", "the video made has no picture"},
      {"cut.mp4", "the video made is cut short: its last box does not fit the file"},
      {"last byte gone.mp4", "the video made is cut short: its last box does not fit the file"},
      {"box past the end.mp4", "the video made is cut short: its last box does not fit the file"},
      {"no index.mp4", "the video made has no index (no movie box): it was never finished"},
      {"song.mp3", "the video made is cut short: its last box does not fit the file"},
      {"junk.mp4", "the video made is cut short: its last box does not fit the file"},
      {"empty.mp4", "the video made is not an MP4"},
      {"missing.mp4", "the video made cannot be read back"},
  };
  for (const auto &[name, wrong] : cases)
    EXPECT_EQ(unplayableVideo(path(name)), wrong) << name;
}

} // namespace
