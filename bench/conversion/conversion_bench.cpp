// One conversion of a 10-minute MP3 through the converter's worker
// (convert) against the same two encoder command lines run bare, the way a
// user types them, in pairs that alternate in one run of this program.
// Prints the medians and the ratios worker / bare in wall-clock time and in
// CPU time (this process's own and its reaped children's).
// Usage: conversion_bench [pairs]. Build with -DPIXAMP_BENCH=ON
// -DCMAKE_BUILD_TYPE=Release.
#include "conversion.h"
#include "encoder.h"

#include "quiet_run.h"
#include "threads/threads.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using pixbench::runQuiet;

constexpr int kDefaultPairs = 21;

[[noreturn]] void fail(const std::string &why) {
  std::fprintf(stderr, "conversion_bench: %s\n", why.c_str());
  std::exit(1);
}

// The inputs, made once per run in a private folder under /tmp, and the
// names the bare run writes beside them.
struct Media {
  fs::path folder, picture, mp3, scaled, video;
};

Media makeMedia() {
  std::string pattern = "/tmp/pixamp-conversion-bench-XXXXXX";
  if (!::mkdtemp(pattern.data()))
    fail("cannot make a folder in /tmp");
  Media m;
  m.folder = pattern;
  m.picture = m.folder / "picture.jpg";
  m.mp3 = m.folder / "song.mp3";
  m.scaled = m.folder / "scaled.jpeg";
  m.video = m.folder / "song.mp4";
  std::printf("making a 800x600 JPEG and a 10-minute MP3 in %s\n", m.folder.c_str());
  std::fflush(stdout);
  if (runQuiet({"ffmpeg", "-y", "-f", "lavfi", "-i", "color=c=teal:s=800x600", "-frames:v", "1", m.picture}) != 0 ||
      runQuiet({"ffmpeg", "-y", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=600", "-c:a",
                "libmp3lame", "-b:a", "128k", m.mp3}) != 0)
    fail("ffmpeg could not make the media");
  return m;
}

// Shows nothing: it builds the text the window would show for each chunk,
// which is all the window's view does on this thread besides its widgets.
// It counts the calls, and those that changed the text, because each call
// is a relabel and a redraw in the window.
class ProgressText : public ConversionView {
public:
  void busy() override {}
  void showProgress(const std::string &duration, const std::string &time) override {
    std::string text = "Total Duration: " + duration + "\nTotal converted: " + time;
    ++calls;
    if (text != text_)
      ++changes;
    text_ = std::move(text);
  }
  void idle() override {}

  int calls = 0, changes = 0;

private:
  std::string text_;
};

double seconds(const timeval &t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

double cpuOf(int who) {
  rusage usage;
  ::getrusage(who, &usage);
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// What one conversion cost, in seconds, and how often the worker's view
// was called.
struct Cost {
  double wall, ownCpu, childCpu;
  int viewCalls = 0, textChanges = 0;
};

// Children count once reaped, and both contenders reap theirs before
// returning, so the deltas hold exactly the two encoder runs.
template <class Run> Cost measure(Run run) {
  const auto wall = std::chrono::steady_clock::now();
  const double own = cpuOf(RUSAGE_SELF), children = cpuOf(RUSAGE_CHILDREN);
  run();
  return {std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count(), cpuOf(RUSAGE_SELF) - own,
          cpuOf(RUSAGE_CHILDREN) - children};
}

void expectVideo(const Media &m) {
  if (!videoMade(m.video))
    fail("no video was made");
}

Cost throughWorker(const Media &m) {
  ProgressText view;
  const Job job{m.picture, m.mp3, m.video};
  Outcome outcome;
  Cost cost = measure([&] { outcome = convert(job, view); });
  if (outcome.trouble != Trouble::Nothing)
    fail("the worker failed: " + outcome.details);
  expectVideo(m);
  fs::remove(m.video);
  cost.viewCalls = view.calls;
  cost.textChanges = view.changes;
  return cost;
}

Cost bare(const Media &m) {
  const EncoderCommands commands = encoderCommands(m.picture, m.scaled, m.mp3, m.video);
  const std::vector<std::string> picture = pixlib::splitCommandLine(commands.picture);
  const std::vector<std::string> video = pixlib::splitCommandLine(commands.video);
  bool ok = false;
  Cost cost = measure([&] { ok = runQuiet(picture) == 0 && runQuiet(video) == 0; });
  if (!ok)
    fail("a bare encoder run failed");
  expectVideo(m);
  fs::remove(m.video);
  fs::remove(m.scaled);
  return cost;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double wallOf(const Cost &c) { return c.wall; }
double allCpuOf(const Cost &c) { return c.ownCpu + c.childCpu; }
double childCpuOf(const Cost &c) { return c.childCpu; }
double ownCpuOf(const Cost &c) { return c.ownCpu; }

std::vector<double> pairRatios(const std::vector<Cost> &worker, const std::vector<Cost> &bareRuns,
                               double (*of)(const Cost &)) {
  std::vector<double> ratios;
  for (std::size_t i = 0; i < worker.size(); ++i)
    ratios.push_back(of(worker[i]) / of(bareRuns[i]));
  return ratios;
}

// One line of the summary, in seconds times `scale`: each side's median,
// the ratio of the medians, and the median of the pairs' own ratios, which a
// load that drifts during the run disturbs less.
void printRow(const char *what, const std::vector<Cost> &worker, const std::vector<Cost> &bareRuns,
              double (*of)(const Cost &), double scale = 1) {
  std::vector<double> w, b;
  for (std::size_t i = 0; i < worker.size(); ++i) {
    w.push_back(of(worker[i]) * scale);
    b.push_back(of(bareRuns[i]) * scale);
  }
  std::printf("| %s | %.3f | %.3f | %.3f | %.3f |\n", what, median(w), median(b), median(w) / median(b),
              median(pairRatios(worker, bareRuns, of)));
}

} // namespace

int main(int argc, char **argv) {
  const int pairs = argc > 1 ? std::atoi(argv[1]) : kDefaultPairs;
  if (pairs < 1)
    fail("usage: conversion_bench [pairs]");
  const Media media = makeMedia();

  // The first runs fill the page cache and load the encoder's libraries.
  throughWorker(media);
  bare(media);

  std::printf("\npair  worker wall  bare wall  ratio  worker own CPU  children CPU worker  bare  view calls"
              " (text changed)");
  // Who goes first alternates, so that neither side always follows the
  // other's leftovers (dirty pages being written back, a warm cache).
  std::vector<Cost> worker, bareRuns;
  for (int i = 0; i < pairs; ++i) {
    if (i % 2 == 0) {
      worker.push_back(throughWorker(media));
      bareRuns.push_back(bare(media));
    } else {
      bareRuns.push_back(bare(media));
      worker.push_back(throughWorker(media));
    }
    const Cost &w = worker.back(), &b = bareRuns.back();
    std::printf("\n%4d  %9.3f s  %7.3f s  %5.3f  %11.2f ms  %17.3f s  %5.3f s  %10d (%d)", i + 1, w.wall, b.wall,
                w.wall / b.wall, w.ownCpu * 1e3, w.childCpu, b.childCpu, w.viewCalls, w.textChanges);
    std::fflush(stdout);
  }

  std::printf("\n\nmedians of %d pairs:\n\n", pairs);
  std::printf("| | worker | bare | ratio of medians | median of pair ratios |\n|---|---|---|---|---|\n");
  printRow("wall, s", worker, bareRuns, wallOf);
  printRow("CPU own + children, s", worker, bareRuns, allCpuOf);
  printRow("CPU children, s", worker, bareRuns, childCpuOf);
  printRow("CPU own, ms", worker, bareRuns, ownCpuOf, 1e3);
  // How far a single pair strays: what one measurement of each side can say.
  const std::vector<double> ratios = pairRatios(worker, bareRuns, wallOf);
  std::printf("\nwall ratio of single pairs: %.3f to %.3f, %d of %d below 1\n",
              *std::min_element(ratios.begin(), ratios.end()), *std::max_element(ratios.begin(), ratios.end()),
              static_cast<int>(std::count_if(ratios.begin(), ratios.end(), [](double r) { return r < 1; })), pairs);

  std::error_code ignored;
  fs::remove_all(media.folder, ignored);
  return 0;
}
