// Ten 4-minute MP3s made into videos by pixamp-cli, two at a time, against
// the same conversions done one after another with bare ffmpeg, in rounds
// that alternate in one run of this program. Also pixamp-cli one at a time,
// which shows what the program itself costs over bare ffmpeg.
// Usage: cli_bench [rounds]. Build with -DPIXAMP_BENCH=ON
// -DCMAKE_BUILD_TYPE=Release.
#include "encoder.h"

#include "quiet_run.h"
#include "threads/threads.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pixbench::runQuiet;

constexpr int kDefaultRounds = 5;
constexpr int kSongs = 10;
constexpr int kSongSeconds = 240;

[[noreturn]] void fail(const std::string &why) {
  std::fprintf(stderr, "cli_bench: %s\n", why.c_str());
  std::exit(1);
}

struct Media {
  fs::path folder, picture;
  std::vector<fs::path> mp3s;
};

Media makeMedia() {
  std::string pattern = "/tmp/pixamp-cli-bench-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    fail("cannot make a folder in /tmp");
  Media m;
  m.folder = pattern;
  m.picture = m.folder / "cover.jpg";
  std::printf("making a 1280x960 JPEG and %d MP3s of %d s in %s\n", kSongs, kSongSeconds, m.folder.c_str());
  std::fflush(stdout);
  if (runQuiet({"ffmpeg", "-y", "-f", "lavfi", "-i", "testsrc=size=1280x960:rate=1", "-frames:v", "1", m.picture}) != 0)
    fail("ffmpeg could not make the picture");
  for (int i = 0; i < kSongs; ++i) {
    m.mp3s.push_back(m.folder / ("song " + std::to_string(i + 1) + ".mp3"));
    if (runQuiet({"ffmpeg", "-y", "-f", "lavfi", "-i",
                  "sine=frequency=" + std::to_string(220 + 40 * i) + ":sample_rate=44100:duration=" +
                      std::to_string(kSongSeconds),
                  "-ac", "2", "-c:a", "libmp3lame", "-b:a", "192k", m.mp3s.back()}) != 0)
      fail("ffmpeg could not make the MP3s");
  }
  return m;
}

fs::path videoOf(const fs::path &mp3) { return fs::path(mp3).replace_extension(".mp4"); }

// Every video is there; then they go, for the next run.
void collectVideos(const Media &m) {
  for (const fs::path &mp3 : m.mp3s) {
    std::error_code ec;
    if (fs::file_size(videoOf(mp3), ec) == 0 || ec)
      fail("a video is missing: " + videoOf(mp3).string());
    fs::remove(videoOf(mp3));
  }
}

struct Cost {
  double wall = 0, cpu = 0; // seconds; the CPU time is the reaped children's, user and system
};

double childCpu() {
  rusage usage;
  ::getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

Cost measure(const std::function<bool()> &work) {
  const double cpu = childCpu();
  const auto start = std::chrono::steady_clock::now();
  if (!work())
    fail("a run failed");
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), childCpu() - cpu};
}

Cost cli(const Media &m, int jobs) {
  std::vector<std::string> args{PIXAMP_CLI, "-j", std::to_string(jobs), m.picture};
  for (const fs::path &mp3 : m.mp3s)
    args.push_back(mp3);
  const Cost took = measure([&] { return runQuiet(args) == 0; });
  collectVideos(m);
  return took;
}

// What a user would type: for each MP3, the window's two encoder commands.
Cost bareFfmpeg(const Media &m) {
  const fs::path scaled = m.folder / "scaled.jpeg";
  const Cost took = measure([&] {
    for (const fs::path &mp3 : m.mp3s) {
      const EncoderCommands commands = encoderCommands(m.picture, scaled, mp3, videoOf(mp3));
      if (runQuiet(pixlib::splitCommandLine(commands.picture)) != 0 ||
          runQuiet(pixlib::splitCommandLine(commands.video)) != 0)
        return false;
    }
    return true;
  });
  fs::remove(scaled);
  collectVideos(m);
  return took;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char **argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : kDefaultRounds;
  if (rounds < 1)
    fail("usage: cli_bench [rounds]");
  const Media media = makeMedia();
  bareFfmpeg(media); // fills the page cache and loads the encoder's libraries

  using Contender = std::pair<const char *, std::function<Cost()>>;
  const std::vector<Contender> contenders{{"bare ffmpeg, one after another", [&] { return bareFfmpeg(media); }},
                                          {"pixamp-cli -j 2", [&] { return cli(media, 2); }},
                                          {"pixamp-cli -j 1", [&] { return cli(media, 1); }}};
  std::vector<std::vector<Cost>> costs(contenders.size());
  std::printf("\nround");
  for (const Contender &c : contenders)
    std::printf("  %s", c.first);
  for (int round = 0; round < rounds; ++round) {
    std::printf("\n%5d", round + 1);
    // Each round starts with a different contender, so none always follows
    // another's leftovers (dirty pages being written back).
    for (std::size_t k = 0; k < contenders.size(); ++k) {
      const std::size_t i = (k + static_cast<std::size_t>(round)) % contenders.size();
      costs[i].push_back(contenders[i].second());
    }
    for (const std::vector<Cost> &c : costs)
      std::printf("  %8.2f s (CPU %.2f s)", c.back().wall, c.back().cpu);
    std::fflush(stdout);
  }
  std::printf("\n\nmedians of %d rounds, %d conversions of %d s of audio each:\n\n", rounds, kSongs, kSongSeconds);
  std::printf("| | wall, s | speed against bare ffmpeg | CPU, s | CPU against bare ffmpeg |\n|---|---|---|---|---|\n");
  auto medianOf = [&](std::size_t i, double Cost::*what) {
    std::vector<double> values;
    for (const Cost &c : costs[i])
      values.push_back(c.*what);
    return median(values);
  };
  for (std::size_t i = 0; i < contenders.size(); ++i)
    std::printf("| %s | %.2f | %.2fx | %.2f | %.2fx |\n", contenders[i].first, medianOf(i, &Cost::wall),
                medianOf(0, &Cost::wall) / medianOf(i, &Cost::wall), medianOf(i, &Cost::cpu),
                medianOf(i, &Cost::cpu) / medianOf(0, &Cost::cpu));

  std::error_code ignored;
  fs::remove_all(media.folder, ignored);
  return 0;
}
