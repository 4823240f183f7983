// Listing a whole tree against `find <tree> -type f` in the same run: a tree
// of 1000 folders holding 100 files each, made at the start in /tmp and
// removed at the end.
#include "files/listing.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

namespace fs = std::filesystem;

const fs::path kTree = "/tmp/pixamp-listing-bench";
constexpr int kTopFolders = 10;
constexpr int kFoldersPerTop = 100; // the top folder and 99 below it
constexpr int kFilesPerFolder = 100;
constexpr std::size_t kFiles = std::size_t{kTopFolders} * kFoldersPerTop * kFilesPerFolder;
const char *const kExtensions[] = {"jpg", "png", "mp3"};
const char *const kListed = "jpg;png;mp3";

void fillFolder(const fs::path &folder) {
  fs::create_directories(folder);
  for (int i = 0; i < kFilesPerFolder; ++i) {
    const fs::path file = folder / ("item-" + std::to_string(i) + "." + kExtensions[i % 3]);
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
      std::perror(file.c_str());
      std::exit(1);
    }
    ::close(fd);
  }
}

// Two levels, as photo and music collections tend to be: ten top folders,
// each with 99 folders below it.
void makeTree() {
  std::fprintf(stderr, "making %zu files in %s ...\n", kFiles, kTree.c_str());
  fs::remove_all(kTree);
  for (int top = 0; top < kTopFolders; ++top) {
    const fs::path topFolder = kTree / ("album-" + std::to_string(top));
    fillFolder(topFolder);
    for (int below = 1; below < kFoldersPerTop; ++below)
      fillFolder(topFolder / ("disc-" + std::to_string(below)));
  }
}

void BM_DirFilesIncludingSubdirs(benchmark::State &state) {
  const std::string folder = kTree.string() + "/";
  for (auto _ : state) {
    const std::vector<std::string> files = pixlib::dirFilesIncludingSubdirs(folder, kListed);
    if (files.size() != kFiles)
      state.SkipWithError("wrong number of files");
    benchmark::DoNotOptimize(files.data());
  }
}

// find's whole output, read from a pipe; returns its number of lines.
std::size_t findFiles() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return 0;
  const std::string tree = kTree.string();
  char *argv[] = {const_cast<char *>("find"), const_cast<char *>(tree.c_str()), const_cast<char *>("-type"),
                  const_cast<char *>("f"), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, "find", &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  std::size_t lines = 0;
  char buffer[65536];
  for (ssize_t n; !failed && (n = ::read(ends[0], buffer, sizeof buffer)) > 0;)
    for (ssize_t i = 0; i < n; ++i)
      lines += buffer[i] == '\n';
  ::close(ends[0]);
  int status = 0;
  if (!failed)
    ::waitpid(pid, &status, 0);
  return lines;
}

void BM_FindTypeF(benchmark::State &state) {
  for (auto _ : state)
    if (findFiles() != kFiles)
      state.SkipWithError("find listed a different number of files");
}

BENCHMARK(BM_DirFilesIncludingSubdirs)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);
BENCHMARK(BM_FindTypeF)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5);

// Keeps the median real time of each benchmark, for the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        seconds_[run.run_name.function_name] = run.GetAdjustedRealTime();
  }

  void printRatio() const {
    const auto ours = seconds_.find("BM_DirFilesIncludingSubdirs");
    const auto theirs = seconds_.find("BM_FindTypeF");
    if (ours != seconds_.end() && theirs != seconds_.end())
      std::printf("\ndirFilesIncludingSubdirs: %.2f x find -type f (medians; the goal is at most 1.5)\n",
                  ours->second / theirs->second);
  }

private:
  std::map<std::string, double> seconds_;
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  makeTree();
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.printRatio();
  benchmark::Shutdown();
  fs::remove_all(kTree);
  return 0;
}
