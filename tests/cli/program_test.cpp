// pixamp-cli as a user runs it: real pictures and MP3s, the real encoder,
// and the videos checked with ffprobe.
#include "media_streams.h"
#include "scratch_mount.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_support::commandOutput;
using testing_support::EnvGuard;
using testing_support::mediaSeconds;
using testing_support::Mount;
using testing_support::readFile;
using testing_support::shellQuote;
using testing_support::streamOf;
using testing_support::TempDir;
using testing_support::writeFile;

// The environment handed to posix_spawn, so the child sees any variables the test's EnvGuards have
// set, such as PATH and XDG_RUNTIME_DIR.
extern char **environ;

namespace {

// Path of the program under test, supplied by the build as the PIXAMP_CLI macro.
const std::string kProgram = PIXAMP_CLI;

struct Ran {
  // A run whose process could not be started or waited for keeps -1.
  int status = -1; // the exit status, or 128 + the signal
  std::string out, err;
};

// The program running with its output in files.
class Cli {
public:
  // The child's stdout and stderr are opened, truncated, as files in dir, so each run overwrites
  // the last one's output. argv gets a terminating null for posix_spawn. If the spawn fails, pid_
  // stays -1, and wait() then skips waitpid.
  Cli(const fs::path &dir, std::vector<std::string> args) : out_(dir / "stdout"), err_(dir / "stderr") {
    args.insert(args.begin(), kProgram);
    std::vector<char *> argv;
    for (std::string &arg : args)
      argv.push_back(arg.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (::posix_spawn(&pid_, kProgram.c_str(), &actions, nullptr, argv.data(), environ) != 0)
      pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  // Sends the signal while the child runs; StopsOnASignalAndLeavesNoPartialVideo uses it to stop a
  // conversion midway.
  void signal(int number) { ::kill(pid_, number); }
  // Blocks until the child ends, then reads both output files. A death by signal maps to 128 + its
  // number: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
  Ran wait() {
    Ran ran;
    int status;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_)
      ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    ran.out = readFile(out_);
    ran.err = readFile(err_);
    return ran;
  }

private:
  fs::path out_, err_;
  pid_t pid_ = -1;
};

// Fixture giving each test a fresh temporary folder. It holds a music folder, a runtime folder
// that XDG_RUNTIME_DIR points to for the program's work folders, and an 800x600 test picture.
class CliProgram : public testing::Test {
protected:
  void SetUp() override {
    music = dir.path() / "music";
    fs::create_directories(music);
    // The runtime folder must exist before the program runs, because expectNoWorkLeft lists it
    // afterwards.
    fs::create_directories(runtime);
    picture = dir.path() / "sun.jpg";
    ffmpeg("-f lavfi -i testsrc=size=800x600:rate=1 -frames:v 1", picture);
  }

  // The test's own encoder runs, which must work.
  static void ffmpeg(const std::string &options, const fs::path &output) {
    ASSERT_EQ(std::system(("ffmpeg -v error -y " + options + " " + shellQuote(output.string()) + " </dev/null").c_str()),
              0)
        << options;
  }
  // Each MP3 is a 440 Hz sine at 64 kb/s. A non-empty title is written as the title tag and is
  // shell-quoted, since titles may hold blanks and punctuation.
  static void makeMp3(const fs::path &mp3, double seconds, int rate = 44100, int channels = 2,
                      const std::string &title = "") {
    ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=" + std::to_string(rate) + ":duration=" + std::to_string(seconds) +
               " -ac " + std::to_string(channels) + " -c:a libmp3lame -b:a 64k" +
               (title.empty() ? "" : " -metadata title=" + shellQuote(title)),
           mp3);
  }

  // The output files land in the test folder's root, outside music, so they never count among
  // filesIn(music).
  Ran run(std::vector<std::string> args) { return Cli(dir.path(), std::move(args)).wait(); }

  // Files in `folder`, hidden ones too, sorted.
  static std::vector<std::string> filesIn(const fs::path &folder) {
    // directory_iterator lists dot-files too but in no set order, hence the sort.
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The work folders are gone once the program ends, whatever happened.
  void expectNoWorkLeft() { EXPECT_EQ(filesIn(runtime), std::vector<std::string>{}); }

  // Whatever the picture's size, the video must be H.264 at width 512. Its audio stream must still
  // be MP3, at the source's sample rate.
  static void expectVideoOf(const fs::path &video, const fs::path &mp3) {
    SCOPED_TRACE(video.string());
    auto picture = streamOf(video, "video"), sound = streamOf(video, "audio"), source = streamOf(mp3, "audio");
    EXPECT_EQ(picture["codec_name"], "h264");
    EXPECT_EQ(picture["width"], "512");
    EXPECT_EQ(sound["codec_name"], "mp3") << "the audio is copied";
    EXPECT_EQ(sound["sample_rate"], source["sample_rate"]);
  }

  // Declaration order matters: runtime is built from dir, and runtimeDir from runtime.
  TempDir dir;
  fs::path runtime = dir.path() / "runtime";
  EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.string()};
  fs::path music, picture;
};

// Three tracks lasting 3, 4 and 5 s. Each must get a video beside it, a JSON line naming it as
// made, and a stderr line. The music folder must end with exactly 6 files: the three MP3s and
// their three videos.
TEST_F(CliProgram, MakesAVideoBesideEachMp3) {
  std::vector<std::string> args{"--json", picture.string()};
  for (int i = 1; i <= 3; ++i) {
    makeMp3(music / ("track " + std::to_string(i) + ".mp3"), 2 + i);
    args.push_back((music / ("track " + std::to_string(i) + ".mp3")).string());
  }
  const Ran ran = run(args);
  EXPECT_EQ(ran.status, 0) << ran.err;
  for (int i = 1; i <= 3; ++i) {
    const std::string name = "track " + std::to_string(i);
    expectVideoOf(music / (name + ".mp4"), music / (name + ".mp3"));
    EXPECT_NE(ran.out.find("\"output\": \"" + (music / (name + ".mp4")).string() + "\", \"status\": \"made\""),
              std::string::npos)
        << ran.out;
  }
  EXPECT_EQ(filesIn(music).size(), 6u) << "nothing but the MP3s and their videos";
  EXPECT_NE(ran.err.find("track 2.mp3: made"), std::string::npos) << ran.err;
  expectNoWorkLeft();
}

TEST_F(CliProgram, ExactVideoEndsWithItsAudio) {
  const fs::path mp3 = music / "song.mp3";
  makeMp3(mp3, 7.3);
  const double audio = mediaSeconds(mp3);
  ASSERT_EQ(run({picture.string(), mp3.string()}).status, 0);
  EXPECT_GT(mediaSeconds(music / "song.mp4"), audio + 0.4) << "by default the picture outlasts the audio";
  const Ran exact = run({"--exact", "--overwrite", picture.string(), mp3.string()});
  ASSERT_EQ(exact.status, 0) << exact.err;
  EXPECT_NEAR(mediaSeconds(music / "song.mp4"), audio, 0.1);
  expectVideoOf(music / "song.mp4", mp3);
}

// ffprobe's chapters: start time and title of each.
std::vector<std::pair<double, std::string>> chaptersOf(const fs::path &video) {
  // compact=p=0 prints one chapter per line as key=value fields separated by '|'. "start_time=" is
  // 11 characters and "tag:title=" is 10. std::stod stops at the '|' after the number, and the
  // title runs to the line's end. Lines without both keys are skipped.
  const std::string text = commandOutput("ffprobe -v quiet -show_chapters -of compact=p=0 " + shellQuote(video.string()));
  std::vector<std::pair<double, std::string>> chapters;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    const std::string line = text.substr(start, end - start);
    const std::size_t at = line.find("start_time="), title = line.find("tag:title=");
    if (at != std::string::npos && title != std::string::npos)
      chapters.push_back({std::stod(line.substr(at + 11)), line.substr(title + 10)});
  }
  return chapters;
}

// The chapter line a start should get: rounded to the second, mm:ss.
std::string chapterLine(double start, const std::string &title) {
  // The start is rounded to whole seconds and printed as mm:ss: 26.6 s becomes 27 and gives
  // "00:27", and 75 s gives "01:15". Only a start of 0 is written "0:00".
  const long long at = std::llround(start);
  char text[48];
  std::snprintf(text, sizeof text, "%02lld:%02lld", at / 60, at % 60);
  return (at == 0 ? std::string("0:00") : std::string(text)) + " " + title + "\n";
}

// Fixture for the album mode, which joins several MP3s into one video at music/album.mp4.
class CliAlbum : public CliProgram {
protected:
  // Makes the album of `tracks` and checks its chapters and lines against
  // the tracks' own lengths; returns the program's run.
  Ran makeAlbum(const std::vector<fs::path> &tracks, const std::vector<std::string> &titles) {
    // The expected starts are running sums of each track's measured length. Tracks of about 12.3,
    // 14.3 and 16.3 s give starts of 0, about 12.3 and about 26.6. Each chapter must match its
    // start within 0.1 s, and the whole album must match the total within 1 s.
    std::vector<std::string> args{"--album", album.string(), picture.string()};
    double start = 0;
    std::vector<double> starts;
    for (const fs::path &track : tracks) {
      args.push_back(track.string());
      starts.push_back(start);
      start += mediaSeconds(track);
    }
    const Ran ran = run(args);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NEAR(std::stod(streamOf(album, "audio")["duration"]), start, 1.0) << "the audio is all the tracks'";
    EXPECT_NEAR(mediaSeconds(album), start, 1.0);
    const auto chapters = chaptersOf(album);
    std::string lines;
    EXPECT_EQ(chapters.size(), tracks.size());
    for (std::size_t i = 0; i < chapters.size() && i < tracks.size(); ++i) {
      EXPECT_NEAR(chapters[i].first, starts[i], 0.1) << i;
      EXPECT_EQ(chapters[i].second, titles[i]);
      lines += chapterLine(starts[i], titles[i]);
    }
    // The program also writes one chapter line per track to album.chapters.txt beside the album.
    EXPECT_EQ(readFile(music / "album.chapters.txt"), lines);
    EXPECT_EQ(streamOf(album, "video")["width"], "512");
    expectNoWorkLeft();
    return ran;
  }
  fs::path album = dir.path() / "music" / "album.mp4";
};

// The third track has no title tag, so its chapter is expected under the file name without ".mp3".
// The second title's accent and punctuation must come through unchanged.
TEST_F(CliAlbum, JoinsTheTracksWithAChapterEach) {
  const std::vector<fs::path> tracks{music / "01.mp3", music / "02.mp3", music / "third track.mp3"};
  makeMp3(tracks[0], 12.3, 44100, 2, "First");
  makeMp3(tracks[1], 14.3, 44100, 2, "Segunda \u00e9 = #2; ok");
  makeMp3(tracks[2], 16.3);
  const Ran ran = makeAlbum(tracks, {"First", "Segunda \u00e9 = #2; ok", "third track"});
  EXPECT_EQ(streamOf(album, "audio")["codec_name"], "mp3") << "alike tracks are joined as they are";
  EXPECT_EQ(ran.err.find("warning"), std::string::npos) << ran.err;
}

// A 44.1 kHz stereo track and a 48 kHz mono one cannot be joined as they are. The audio is
// re-encoded to AAC with a warning that names the difference. With two tracks there is also a note
// that the video site needs at least 3 chapters.
TEST_F(CliAlbum, EncodesTracksOfMixedRatesOnceAndSaysWhy) {
  const std::vector<fs::path> tracks{music / "a.mp3", music / "b.mp3"};
  makeMp3(tracks[0], 11, 44100, 2);
  makeMp3(tracks[1], 12, 48000, 1);
  const Ran ran = makeAlbum(tracks, {"a", "b"});
  EXPECT_EQ(streamOf(album, "audio")["codec_name"], "aac");
  EXPECT_NE(ran.err.find("warning: the tracks differ in sample rate (44100 Hz: "), std::string::npos) << ran.err;
  EXPECT_NE(ran.err.find("the video site needs at least 3 chapters"), std::string::npos) << ran.err;
}

// b.mp3 is really a WAV, so no album is made. The status is 65 and only the three MP3s remain.
// Standard output holds exactly three lines, each marked failed with exit 65, and it mentions that
// album.mp4 was not made.
TEST_F(CliAlbum, MakesNothingWhenATrackCannotBeUsed) {
  makeMp3(music / "a.mp3", 11);
  ffmpeg("-f lavfi -i sine=duration=11 -f wav", music / "b.mp3");
  makeMp3(music / "c.mp3", 11);
  const Ran ran = run({"--json", "--album", album.string(), picture.string(), (music / "a.mp3").string(),
                       (music / "b.mp3").string(), (music / "c.mp3").string()});
  EXPECT_EQ(ran.status, 65) << ran.err;
  EXPECT_NE(ran.err.find("b.mp3: not an MP3"), std::string::npos) << ran.err;
  EXPECT_EQ(filesIn(music), (std::vector<std::string>{"a.mp3", "b.mp3", "c.mp3"})) << "no album, no chapter lines";
  EXPECT_EQ(std::count(ran.out.begin(), ran.out.end(), '\n'), 3) << "a line for every track";
  std::size_t failed = 0;
  for (std::size_t at = 0; (at = ran.out.find("\"status\": \"failed\", \"exit\": 65", at)) != std::string::npos; ++at)
    ++failed;
  EXPECT_EQ(failed, 3u) << ran.out;
  EXPECT_NE(ran.out.find("album.mp4: not made"), std::string::npos) << ran.out;
  expectNoWorkLeft();
}

// A signal stops the encoder: the video being made and the work files go,
// the one already made stays, and the status tells which signal.
TEST_F(CliProgram, StopsOnASignalAndLeavesNoPartialVideo) {
  // The long track lasts an hour at 8 kb/s, so its video is still being written when the signal
  // arrives.
  const fs::path done = music / "short.mp3", cut = music / "long.mp3";
  makeMp3(done, 2);
  ffmpeg("-f lavfi -i sine=duration=3600:sample_rate=22050 -c:a libmp3lame -b:a 8k", cut);
  // Both signals run against the same files. short.mp4 is removed first, so each round must make
  // it again.
  for (const auto &[signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
    SCOPED_TRACE(signal);
    fs::remove(music / "short.mp4");
    // With -j 1, the test expects the short track's video to be finished before the long one's
    // work file appears.
    Cli cli(dir.path(), {"--json", "-j", "1", picture.string(), done.string(), cut.string()});
    // Signalled once the long video is being written.
    bool writing = false;
    // Polls every 20 ms for up to 60 s for a non-empty file in music whose name starts with
    // ".long.pixamp-". rfind(..., 0) == 0 is a prefix test.
    for (auto until = std::chrono::steady_clock::now() + 60s; !writing && std::chrono::steady_clock::now() < until;) {
      std::this_thread::sleep_for(20ms);
      for (const std::string &name : filesIn(music))
        writing = writing || (name.rfind(".long.pixamp-", 0) == 0 && fs::file_size(music / name) > 0);
    }
    EXPECT_TRUE(writing) << "the long video was never begun";
    cli.signal(signal);
    const Ran ran = cli.wait();
    EXPECT_EQ(ran.status, status) << ran.err;
    // After the signal, the hidden file the long video was being written to must be gone. Only the
    // two MP3s and the finished short.mp4 remain.
    EXPECT_EQ(filesIn(music), (std::vector<std::string>{"long.mp3", "short.mp3", "short.mp4"}));
    EXPECT_NE(ran.out.find("\"status\": \"stopped\""), std::string::npos) << ran.out;
    expectVideoOf(music / "short.mp4", done);
    expectNoWorkLeft();
  }
}

// A video already in place is kept, and the run still exits 0 and reports "skipped". Only
// --overwrite replaces it.
TEST_F(CliProgram, KeepsAnExistingVideoUnlessToldToReplaceIt) {
  const fs::path mp3 = music / "song.mp3", video = music / "song.mp4";
  makeMp3(mp3, 2);
  writeFile(video, "my own video");
  const Ran kept = run({"--json", picture.string(), mp3.string()});
  EXPECT_EQ(kept.status, 0);
  EXPECT_EQ(readFile(video), "my own video");
  EXPECT_NE(kept.err.find("song.mp4 exists and was kept"), std::string::npos) << kept.err;
  EXPECT_NE(kept.out.find("\"status\": \"skipped\""), std::string::npos) << kept.out;

  const Ran replaced = run({"--overwrite", picture.string(), mp3.string()});
  EXPECT_EQ(replaced.status, 0) << replaced.err;
  expectVideoOf(video, mp3);
}

TEST_F(CliProgram, GivesEachTroubleItsStatusAndMessage) {
  const fs::path mp3 = music / "song.mp3", notes = dir.path() / "notes.txt", wave = music / "wave.mp3";
  makeMp3(mp3, 2);
  writeFile(notes, "not a picture\n");
  ffmpeg("-f lavfi -i sine=duration=1 -f wav", wave);
  // An encoder that fails its video run in two ways: by its status, and by
  // saying it worked while leaving a file that is no video.
  const fs::path fakes = dir.path() / "fakes";
  // The real encoder's path is the first line of "command -v ffmpeg", found before any case
  // changes PATH.
  const std::string realFfmpeg = commandOutput("command -v ffmpeg").substr(0, commandOutput("command -v ffmpeg").find('\n'));
  // The fake script passes every invocation without libx264 in its arguments on to the real
  // ffmpeg. For the video encode, "for last; do :; done" leaves $last holding the final argument,
  // the output path, before videoRun runs. The folder is put ahead of the current PATH.
  auto fakeEncoder = [&](const std::string &name, const std::string &videoRun) {
    const fs::path bin = fakes / name;
    fs::create_directories(bin);
    writeFile(bin / "ffmpeg", "#!/bin/sh\ncase \"$*\" in *libx264*) ;; *) exec " + realFfmpeg +
                                  " \"$@\";; esac\nfor last; do :; done\n" + videoRun + "\n");
    fs::permissions(bin / "ffmpeg", fs::perms::owner_all);
    return bin.string() + ":" + std::getenv("PATH");
  };
  const std::string exitsOne = fakeEncoder("fails", "echo 'Conversion failed!' >&2; exit 1");
  const std::string writesJunk = fakeEncoder("lies", "printf 'junk' > \"$last\"; exit 0");

  // A folder nobody may write to, root included where it can be mounted.
  const fs::path locked = dir.path() / "locked";
  // For root, permission bits do not stop writes, so a read-only mount is used when one can be
  // made. Otherwise the folder is left readable and listable by its owner only.
  std::optional<Mount> readOnly;
  if (::geteuid() == 0) {
    readOnly.emplace(locked, "size=1m");
    if (!readOnly->mounted())
      readOnly.reset();
  }
  fs::create_directories(locked);
  fs::copy_file(mp3, locked / "song.mp3");
  // The mount is made read-only only after song.mp3 has been copied into it.
  if (readOnly)
    ASSERT_TRUE(readOnly->makeReadOnly());
  else
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);

  // An empty path leaves PATH as it is. Each case expects a status (69, 65, 66, 73 or 1) and a
  // message fragment on stderr. In the last case the WAV comes before the missing file, so its 65
  // sets the status, although the missing file is still reported.
  const struct {
    const char *what;
    std::string path;
    std::vector<std::string> args;
    int status;
    std::string message;
  } cases[] = {
      {"no encoder", "/nonexistent", {picture.string(), mp3.string()}, 69, "ffmpeg is not installed"},
      {"a text file for the picture", "", {notes.string(), mp3.string()}, 65, "notes.txt: not a picture"},
      {"a missing picture", "", {(dir.path() / "none.jpg").string(), mp3.string()}, 66, "none.jpg: cannot be read"},
      {"a WAV for the MP3", "", {picture.string(), wave.string()}, 65, "wave.mp3: not an MP3"},
      {"a folder that cannot be written", "", {picture.string(), (locked / "song.mp3").string()}, 73,
       "cannot be written"},
      {"an encoder that fails", exitsOne, {picture.string(), mp3.string()}, 1, "the encoder failed"},
      {"an encoder that leaves junk", writesJunk, {picture.string(), mp3.string()}, 1, "the video made is cut short"},
      {"the first failure in order sets the status", "", {picture.string(), wave.string(), "missing.mp3"}, 65,
       "missing.mp3: cannot be read"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The guard lives for one iteration, so each case's PATH change ends before the next case
    // starts.
    std::optional<EnvGuard> path;
    if (!c.path.empty())
      path.emplace("PATH", c.path);
    const Ran ran = run(c.args);
    EXPECT_EQ(ran.status, c.status) << ran.err;
    EXPECT_NE(ran.err.find(c.message), std::string::npos) << ran.err;
    // No case may leave a video in music; the locked case writes, if at all, into the locked
    // folder.
    EXPECT_FALSE(fs::exists(music / "song.mp4"));
    EXPECT_FALSE(fs::exists(music / "wave.mp4"));
    expectNoWorkLeft();
  }
  // Restores the owner's rights so that the temporary folder can be removed. In the mount case the
  // read-only mount is used instead of these rights, so none are restored here.
  if (!readOnly)
    fs::permissions(locked, fs::perms::owner_all);
}

// Names are bytes: quotes, blanks, a leading dash and Latin-1 all convert,
// and the JSON lines name each file so that Python finds it again.
TEST_F(CliProgram, ConvertsAwkwardNames) {
  // \xe9 is a Latin-1 byte and is not valid UTF-8 on its own, so the name must pass through as raw
  // bytes.
  const std::vector<std::string> names{"it's \"quoted\".mp3", "two  blanks .mp3", "-dash.mp3", "f\xe9rias.mp3"};
  const fs::path dashedPicture = dir.path() / "-sun 'x'.jpg";
  fs::copy_file(picture, dashedPicture);
  // "--" keeps "-sun 'x'.jpg" from being read as an option. The names are relative to dir.
  std::vector<std::string> args{"--json", "--", "-sun 'x'.jpg"};
  for (const std::string &name : names) {
    makeMp3(music / name, 2);
    args.push_back("music/" + name);
  }
  const fs::path here = fs::current_path();
  // The child inherits the working directory at spawn time, so it is changed only around the run
  // and then restored.
  fs::current_path(dir.path()); // relative names, the dashed ones included
  const Ran ran = run(args);
  fs::current_path(here);
  EXPECT_EQ(ran.status, 0) << ran.err;
  std::vector<std::string> videos;
  for (const std::string &name : names) {
    // Drops the 4 characters ".mp3".
    const std::string video = name.substr(0, name.size() - 4) + ".mp4";
    expectVideoOf(music / video, music / name);
    videos.push_back((dir.path() / "music" / video).string());
  }
  // A byte-wise sort, which matches Python's sort of the bytes it decodes.
  std::sort(videos.begin(), videos.end()); // they end in any order
  std::string expected;
  for (const std::string &video : videos)
    expected += video + "\n";
  writeFile(dir.path() / "results.json", ran.out);
  // os.fsencode turns each JSON "output" back into the file's bytes, the \xe9 included. The sorted
  // results must equal the videos' absolute paths, so the JSON names absolute files even for
  // relative inputs.
  const std::string decoded = commandOutput(
      "python3 -c 'import json, os, sys\nlines = open(sys.argv[1], encoding=\"utf-8\")\n"
      "for name in sorted(os.fsencode(json.loads(line)[\"output\"]) for line in lines):\n"
      "    sys.stdout.buffer.write(name + b\"\\n\")' " +
      shellQuote((dir.path() / "results.json").string()));
  EXPECT_EQ(decoded, expected);
}

// On a terminal each conversion's line is redrawn where it stands.
TEST_F(CliProgram, RedrawsItsLineOnATerminal) {
  const fs::path mp3 = music / "song.mp3";
  makeMp3(mp3, 20);
  // script -qec runs the command on a pseudo-terminal and discards its typescript into /dev/null,
  // while its output reaches commandOutput. The inner shellQuote quotes each argument, and the
  // outer one quotes the whole command for -c.
  EnvGuard term("TERM", "xterm");
  const std::string shown = commandOutput("script -qec " +
                                          shellQuote(shellQuote(kProgram) + " " + shellQuote(picture.string()) + " " +
                                                     shellQuote(mp3.string())) +
                                          " /dev/null");
  // The first draw erases below the cursor and shows 0% of 0:20. The last draw moves up one line,
  // erases, and puts the "made" message with full paths in its place.
  EXPECT_NE(shown.find("\x1b[J" "song.mp3    0%  0:00 / 0:20"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\x1b[1F\x1b[J" + mp3.string() + ": made " + (music / "song.mp4").string()), std::string::npos)
      << shown;
  expectVideoOf(music / "song.mp4", mp3);
}

} // namespace
