// How an album's audio is joined and what its encoder run is told.
#include "album.h"

#include "threads/threads.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Every track has the same path and the same 60 s length and differs only in rate, channels and
// layout, which are what planAudio compares here.
Track track(int rate, int channels, const std::string &layout) {
  Track t;
  t.path = "/m/t.mp3";
  t.length = 60;
  t.audio.type = "audio";
  t.audio.codec = "mp3";
  t.audio.sampleRate = rate;
  t.audio.channels = channels;
  t.audio.layout = layout;
  return t;
}

TEST(PlanAudio, CopiesOnlyWhatJoinsAsItIs) {
  const Track stereo44 = track(44100, 2, "stereo"), stereo48 = track(48000, 2, "stereo"),
              mono44 = track(44100, 1, "mono"), joint44 = track(44100, 2, "");
  const struct {
    const char *what;
    std::vector<Track> tracks;
    bool copy;
    int rate;
    std::string layout, why;
  } cases[] = {
      {"alike", {stereo44, stereo44, stereo44}, true, 0, "", ""},
      {"one track", {mono44}, true, 0, "", ""},
      {"rates differ", {stereo44, stereo48, stereo44}, false, 48000, "stereo",
       "sample rate (44100 Hz: a.mp3, c.mp3; 48000 Hz: b.mp3)"},
      {"channels differ", {stereo44, mono44}, false, 44100, "stereo", "channels (stereo: a.mp3; mono: b.mp3)"},
      {"both differ", {mono44, stereo48}, false, 48000, "stereo",
       "sample rate (44100 Hz: a.mp3; 48000 Hz: b.mp3) and channels (mono: a.mp3; stereo: b.mp3)"},
      {"a layout the prober cannot name", {stereo44, joint44}, false, 44100, "stereo",
       "channels (stereo: a.mp3; 2 channels: b.mp3)"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The names come from the second argument by position; why groups them by value in order of
    // first appearance. A copy plan leaves rate 0 and layout empty. Otherwise the rate is 48000
    // whenever it appears, even against two 44100 tracks, the layout is stereo, and an empty
    // layout is reported as "2 channels".
    const AlbumAudio audio = planAudio(c.tracks, {"a.mp3", "b.mp3", "c.mp3"});
    EXPECT_EQ(audio.copy, c.copy);
    EXPECT_EQ(audio.sampleRate, c.rate);
    EXPECT_EQ(audio.layout, c.layout);
    EXPECT_EQ(audio.why, c.why);
  }
}

std::vector<std::string> words(const std::string &command) { return pixlib::splitCommandLine(command); }

std::string after(const std::vector<std::string> &args, const std::string &option, int nth = 0) {
  for (auto at = args.begin(); at != args.end(); ++at)
    if (*at == option && nth-- == 0)
      return at + 1 == args.end() ? "<none>" : *(at + 1);
  return "<none>";
}

// Whatever the work files are called, each stays one argument, and the
// chapters come from the metadata file, the audio from the tracks.
TEST(AlbumCommand, NamesEachInputOnceAndMapsItsStreams) {
  // A folder name with a space, quotes and an option-like word, to prove that every work file
  // stays one argument.
  const std::string odd = "/run/u/pixamp-x \"q\" -y";
  const AlbumAudio copy;
  // Copy plan: the ffconcat list is input 1, read with -f concat, and the chapters file is input
  // 2, which supplies chapters and metadata; audio is mapped from 1:a and copied, and the 181.3 s
  // total appears as -t 181.
  const std::vector<std::string> copied = words(
      albumCommand(odd + "/scaled.jpeg", 181.3, {odd + "/tracks.ffconcat"}, {60, 121.3}, odd + "/ch", copy, "/m/.a.mp4"));
  EXPECT_EQ(after(copied, "-t"), "181");
  EXPECT_EQ(after(copied, "-i", 0), odd + "/scaled.jpeg");
  EXPECT_EQ(after(copied, "-i", 1), odd + "/tracks.ffconcat");
  EXPECT_EQ(after(copied, "-f", 1), "concat");
  EXPECT_EQ(after(copied, "-i", 2), odd + "/ch");
  EXPECT_EQ(after(copied, "-map_chapters"), "2");
  EXPECT_EQ(after(copied, "-map_metadata"), "2");
  EXPECT_EQ(after(copied, "-map", 1), "1:a");
  EXPECT_EQ(after(copied, "-acodec"), "copy");
  EXPECT_EQ(copied.back(), "/m/.a.mp4");
  EXPECT_EQ(std::count(copied.begin(), copied.end(), "-shortest"), 0) << "the audio alone sets the length";

  AlbumAudio encode;
  encode.copy = false;
  encode.sampleRate = 48000;
  encode.layout = "stereo";
  // Encode plan: each track is its own input, which moves the chapters file to input 3; each track
  // is resampled, formatted, padded by apad and trimmed by atrim to its own length (121.3 appears
  // as 121.300000), then concatenated into [album] and encoded as AAC at 320k.
  const std::vector<std::string> encoded =
      words(albumCommand(odd + "/scaled.jpeg", 181.3, {odd + "/track-0001.mp3", odd + "/track-0002.mp3"}, {60, 121.3},
                         odd + "/ch", encode, "/m/.a.mp4"));
  EXPECT_EQ(after(encoded, "-i", 1), odd + "/track-0001.mp3");
  EXPECT_EQ(after(encoded, "-i", 2), odd + "/track-0002.mp3");
  EXPECT_EQ(after(encoded, "-i", 3), odd + "/ch");
  EXPECT_EQ(after(encoded, "-map_chapters"), "3");
  EXPECT_EQ(after(encoded, "-filter_complex"),
            "[1:a]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo,apad,atrim=duration=60.000000[a1];"
            "[2:a]aresample=48000,aformat=sample_fmts=fltp:channel_layouts=stereo,apad,atrim=duration=121.300000[a2];"
            "[a1][a2]concat=n=2:v=0:a=1[album]");
  EXPECT_EQ(after(encoded, "-acodec"), "aac");
  EXPECT_EQ(after(encoded, "-b:a"), "320k");
}

TEST(ChapterLinesFile, LiesBesideTheAlbum) {
  EXPECT_EQ(chapterLinesFile("/m/Best of.mp4"), "/m/Best of.chapters.txt");
  // A dot in a folder name is not taken for an extension: "/m.d/album" just gets the suffix
  // appended, while ".mp4" is replaced.
  EXPECT_EQ(chapterLinesFile("/m.d/album"), "/m.d/album.chapters.txt");
}

} // namespace
