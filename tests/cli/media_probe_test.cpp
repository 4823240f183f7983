// Telling a picture and an MP3 from everything else before the encoder runs,
// on files the encoder itself made.
#include "media_probe.h"

#include "test_support.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using testing_support::EnvGuard;
using testing_support::shellQuote;
using testing_support::TempDir;
using testing_support::writeFile;

namespace {

// Fixture shared by both probe tests: SetUpTestSuite builds every sample file once into one
// temporary folder, which the static dir pointer keeps for the whole suite.
class MediaProbe : public testing::Test {
protected:
  // Each sample is made by the system's ffmpeg from a lavfi source, so the suite needs ffmpeg with
  // libmp3lame and libx264 on PATH. An ASSERT failure here ends the setup at the first file that
  // could not be made.
  static void SetUpTestSuite() {
    dir = new TempDir;
    // The string starts with a blank and stops at "sample_rate=", so each entry only appends its
    // rate: sine + "48000 -ac 1 ..." gives sample_rate=48000.
    const std::string sine = " -f lavfi -i sine=duration=2:sample_rate=";
    // Some names lie about the content on purpose. "jpeg named.txt" is a JPEG forced through the
    // image2 muxer, "wave named.mp3" is a WAV, and "song named.jpg" is an MP3 forced by -f mp3.
    // Verdicts must therefore come from the bytes, not the extension, and the blanks in names
    // exercise shellQuote.
    const std::pair<const char *, std::string> makes[] = {
        {"photo.jpg", "-f lavfi -i color=c=red:s=64x48 -frames:v 1"},
        {"photo.png", "-f lavfi -i color=c=red:s=64x48 -frames:v 1"},
        {"jpeg named.txt", "-f lavfi -i color=c=red:s=64x48 -frames:v 1 -f image2 -c:v mjpeg"},
        {"song.mp3", sine + "44100 -ac 2 -c:a libmp3lame"},
        {"mono 48k.mp3", sine + "48000 -ac 1 -c:a libmp3lame"},
        {"wave named.mp3", sine + "44100 -f wav"},
        {"song named.jpg", sine + "44100 -c:a libmp3lame -f mp3"},
        {"clip.mp4", "-f lavfi -i color=c=red:s=64x48:d=1 -c:v libx264"},
    };
    // The </dev/null keeps ffmpeg off the test's own standard input. The streamed name tells which
    // encode failed.
    for (const auto &[name, options] : makes)
      ASSERT_EQ(std::system(("ffmpeg -v error -y " + options + " " + shellQuote(path(name)) + " </dev/null").c_str()), 0)
          << name;
    // These two inputs are ones ffmpeg cannot make: a text file, and an empty file that carries an
    // MP3 name.
    writeFile(path("notes.txt"), "not a picture, not a song\n");
    writeFile(path("empty.mp3"), "");
  }
  // Frees the shared TempDir that SetUpTestSuite created.
  static void TearDownTestSuite() { delete dir; }
  static std::string path(const std::string &name) { return (dir->path() / name).string(); }
  static TempDir *dir;
};
// The pointer stays null until SetUpTestSuite runs, so path() may only be called from inside the
// suite.
TempDir *MediaProbe::dir;

TEST_F(MediaProbe, KnowsAPictureFromAnythingElse) {
  // A JPEG or PNG counts as a picture whatever its name. An MP3, a video, text, an empty file and
  // an MP3 named .jpg do not. A file that does not exist must be Unreadable rather than
  // NotPicture.
  const std::pair<const char *, InputVerdict> cases[] = {
      {"photo.jpg", InputVerdict::Fine},           {"photo.png", InputVerdict::Fine},
      {"jpeg named.txt", InputVerdict::Fine},      {"notes.txt", InputVerdict::NotPicture},
      {"song.mp3", InputVerdict::NotPicture},      {"clip.mp4", InputVerdict::NotPicture},
      {"empty.mp3", InputVerdict::NotPicture},     {"song named.jpg", InputVerdict::NotPicture},
      {"missing.jpg", InputVerdict::Unreadable},
  };
  for (const auto &[name, verdict] : cases)
    EXPECT_EQ(checkPicture(path(name)).verdict, verdict) << name;
}

TEST_F(MediaProbe, KnowsAnMp3FromAnythingElse) {
  // Mono 48 kHz and an MP3 named .jpg both pass. A WAV named .mp3 fails, as do a picture, text, an
  // empty file and an MP4.
  const std::pair<const char *, InputVerdict> cases[] = {
      {"song.mp3", InputVerdict::Fine},           {"mono 48k.mp3", InputVerdict::Fine},
      {"song named.jpg", InputVerdict::Fine},     {"wave named.mp3", InputVerdict::NotMp3},
      {"photo.jpg", InputVerdict::NotMp3},        {"notes.txt", InputVerdict::NotMp3},
      {"empty.mp3", InputVerdict::NotMp3},        {"clip.mp4", InputVerdict::NotMp3},
      {"missing.mp3", InputVerdict::Unreadable},
  };
  for (const auto &[name, verdict] : cases) {
    const InputCheck check = checkMp3(path(name));
    EXPECT_EQ(check.verdict, verdict) << name;
    // Every refusal must carry a reason in why; for a Fine verdict why is not checked.
    if (verdict != InputVerdict::Fine) {
      EXPECT_FALSE(check.why.empty()) << name;
    }
  }
}

TEST_F(MediaProbe, ReadsWhatTheAlbumNeeds) {
  // With a Fine verdict the check also returns the stream facts the album step reads, taken from
  // the mono 48 kHz sample.
  const InputCheck check = checkMp3(path("mono 48k.mp3"));
  ASSERT_EQ(check.verdict, InputVerdict::Fine);
  ASSERT_EQ(check.facts.streams.size(), 1u);
  EXPECT_EQ(check.facts.streams[0].sampleRate, 48000);
  EXPECT_EQ(check.facts.streams[0].channels, 1);
  EXPECT_EQ(check.facts.streams[0].layout, "mono");
  // The source sine lasts 2 seconds; the MP3's reported duration may differ from that by up to
  // 0.06 s.
  EXPECT_NEAR(check.facts.duration, 2.0, 0.06);
}

TEST_F(MediaProbe, SaysWhenThereIsNoProber) {
  // The local guard is named path and so hides the static path() helper, which is why the next
  // line qualifies it as MediaProbe::path. With PATH pointing nowhere, the prober cannot be found,
  // and the verdict must be NoProber.
  EnvGuard path("PATH", "/nonexistent");
  EXPECT_EQ(checkMp3(MediaProbe::path("song.mp3")).verdict, InputVerdict::NoProber);
}

// The pipe carries the prober's complaints too; only its sections count.
TEST(ParseProbeOutput, ReadsSectionsAndSkipsTheRest) {
  // Among the sections the input mixes a log line, a stray key=value line, "N/A" and "unknown"
  // values, and a video stream with no channels line.
  const MediaFacts facts = parseProbeOutput("[mp3 @ 0x5] Skipping 12 bytes of junk\n"
                                            "[STREAM]\ncodec_name=mp3\ncodec_type=audio\nsample_rate=44100\n"
                                            "channels=2\nchannel_layout=stereo\n[/STREAM]\n"
                                            "[STREAM]\ncodec_name=mjpeg\ncodec_type=video\nsample_rate=N/A\n"
                                            "channel_layout=unknown\n[/STREAM]\n"
                                            "format_name=stray\n"
                                            "[FORMAT]\nformat_name=mp3\nduration=12.329796\n[/FORMAT]\n");
  // The stray format_name=stray sits outside any section and is ignored; only the one inside
  // [FORMAT] counts.
  EXPECT_EQ(facts.format, "mp3");
  EXPECT_DOUBLE_EQ(facts.duration, 12.329796);
  ASSERT_EQ(facts.streams.size(), 2u);
  EXPECT_EQ(facts.streams[0].layout, "stereo");
  EXPECT_EQ(facts.streams[0].channels, 2);
  EXPECT_EQ(facts.streams[1].type, "video");
  // "N/A" becomes 0 and "unknown" becomes an empty layout, so callers never see those placeholder
  // words.
  EXPECT_EQ(facts.streams[1].sampleRate, 0);
  EXPECT_EQ(facts.streams[1].layout, "");
  EXPECT_TRUE(isMp3(facts)); // a song with its cover is still an MP3
  EXPECT_FALSE(isPicture(facts));
  // A duration of "N/A" parses as 0.
  EXPECT_DOUBLE_EQ(parseProbeOutput("[FORMAT]\nduration=N/A\n[/FORMAT]\n").duration, 0);
}

} // namespace
