// Telling the cause of a failed run from the encoder's own words, with
// reports as this encoder writes them.
#include "trouble.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using pixlib::ChildStatus;

namespace {

// Each helper builds a ChildStatus with one field set and the rest left at their defaults: a
// normal exit, a fatal signal or a failure to start with an errno.
ChildStatus exited(int code) {
  ChildStatus s;
  s.exitCode = code;
  return s;
}
ChildStatus killedBy(int signal) {
  ChildStatus s;
  s.signal = signal;
  return s;
}
ChildStatus notStarted(int error) {
  ChildStatus s;
  s.startError = error;
  return s;
}

const std::string kMp3 = "/music/tune.mp3";
// Error lines are matched against these exact paths: a complaint about kVideo blames the folder,
// while the same complaint about kMp3 blames the MP3.
const std::string kVideo = "/music/.tune.pixamp-1.mp4";
const std::string kScaled = "/run/user/1/pixamp-x/scaled.jpeg";

TEST(Diagnose, NamesTheCauseAUserCanActOn) {
  // Start errors ENOENT and EACCES mean the encoder is missing, and other start errors are a plain
  // failure; "No space left on device" or SIGXFSZ means a full disk even with exit 0; a read-only
  // or permission error on the output blames the folder; decoding errors at the picture stage
  // blame the picture; and format or muxing complaints about audio input #1 blame the MP3. A kill
  // from outside or unrecognized text is an encoder failure.
  const struct {
    const char *what;
    Stage stage;
    ChildStatus status;
    std::string report;
    Trouble expected;
  } cases[] = {
      {"a clean run", Stage::Video, exited(0), "video:5kB audio:40kB\n", Trouble::Nothing},
      {"no encoder", Stage::Picture, notStarted(ENOENT), "", Trouble::EncoderMissing},
      {"an encoder that cannot be run", Stage::Video, notStarted(EACCES), "", Trouble::EncoderMissing},
      {"no pipe", Stage::Picture, notStarted(EMFILE), "", Trouble::EncoderFailed},
      {"a text file for a picture", Stage::Picture, exited(1),
       "Error while decoding stream #0:0: Invalid data found when processing input\nConversion failed!\n",
       Trouble::PictureUnreadable},
      {"an empty MP3", Stage::Video, exited(1),
       "[mp3 @ 0x5] Format mp3 detected only with low score of 1\n" + kMp3 + ": Invalid argument\n",
       Trouble::Mp3Unreadable},
      {"a WAV named .mp3", Stage::Video, exited(1),
       "Input #1, wav, from '" + kMp3 + "':\n[mp4 @ 0x5] Could not find tag for codec pcm_s16le in stream #1, codec "
       "not currently supported in container\nConversion failed!\n",
       Trouble::Mp3Unreadable},
      {"an MP3 the video cannot hold", Stage::Video, exited(1),
       "[mp4 @ 0x5] track 1: muxing mp3 at 8000hz is not standard, to mux anyway set strict to -1\n"
       "Could not write header for output file #0 (incorrect codec parameters ?): Invalid argument\n",
       Trouble::Mp3Unreadable},
      {"a full disk that the encoder calls a success", Stage::Video, exited(0),
       "frame=1 size=0kB time=00:00:00.00 Error writing trailer of " + kVideo +
           ": No space left on device\nError closing file " + kVideo + ": No space left on device\n",
       Trouble::DiskFull},
      {"a full disk while encoding", Stage::Video, exited(1),
       "av_interleaved_write_frame(): No space left on device\nInput #1, mp3, from 'x'\n", Trouble::DiskFull},
      {"the file-size limit", Stage::Video, killedBy(SIGXFSZ), "frame=10\r", Trouble::DiskFull},
      {"a full runtime folder", Stage::Picture, exited(1), kScaled + ": No space left on device\n",
       Trouble::DiskFull},
      {"a trailer that failed otherwise", Stage::Video, exited(0), "Error writing trailer of x: Input/output error\n",
       Trouble::EncoderFailed},
      {"a read-only folder", Stage::Video, exited(1), kVideo + ": Read-only file system\n",
       Trouble::FolderNotWritable},
      {"a folder without write permission", Stage::Video, exited(1), kVideo + ": Permission denied\n",
       Trouble::FolderNotWritable},
      {"an MP3 without read permission", Stage::Video, exited(1), kMp3 + ": Permission denied\n",
       Trouble::Mp3Unreadable},
      {"an encoder stopped from outside", Stage::Video, killedBy(SIGTERM), "Input #1, wav, from 'x'\n",
       Trouble::EncoderFailed},
      {"a failure that names no input", Stage::Video, exited(1), "Input #1, mp3, from 'x'\nsomething else\n",
       Trouble::EncoderFailed},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The output path follows the stage, so that each report's paths line up with what diagnose
    // compares.
    const std::string output = c.stage == Stage::Picture ? kScaled : kVideo;
    EXPECT_EQ(diagnose(c.stage, c.status, c.report, kMp3, output), c.expected);
  }
}

// A run that joins several tracks (checked one by one beforehand) reads its
// audio as "Input #1, concat" or as inputs 1 to n: no one MP3 is to blame.
TEST(Diagnose, BlamesNoMp3InARunOfSeveral) {
  const std::pair<std::string, Trouble> cases[] = {
      {"Input #1, concat, from 'list.txt':\nError while decoding stream #1:0\n", Trouble::EncoderFailed},
      {"Input #2, wav, from 'b.mp3':\n[mp4 @ 0x5] track 1: muxing mp3 at 8000hz is not standard\n",
       Trouble::EncoderFailed},
      {"av_interleaved_write_frame(): No space left on device\n", Trouble::DiskFull},
      {kVideo + ": Permission denied\n", Trouble::FolderNotWritable},
  };
  // With an empty MP3 path, input complaints turn into a general failure, while disk and folder
  // causes are still recognized.
  for (const auto &[report, expected] : cases)
    EXPECT_EQ(diagnose(Stage::Video, exited(1), report, "", kVideo), expected) << report;
}

TEST(TroubleOfError, SortsFileErrors) {
  // ENOSPC and EDQUOT mean a full disk, EROFS and EACCES an unwritable folder, and anything else,
  // such as EIO, a general failure.
  EXPECT_EQ(troubleOfError(ENOSPC), Trouble::DiskFull);
  EXPECT_EQ(troubleOfError(EDQUOT), Trouble::DiskFull);
  EXPECT_EQ(troubleOfError(EROFS), Trouble::FolderNotWritable);
  EXPECT_EQ(troubleOfError(EACCES), Trouble::FolderNotWritable);
  EXPECT_EQ(troubleOfError(EIO), Trouble::EncoderFailed);
}

} // namespace
