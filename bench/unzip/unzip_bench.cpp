// Extraction speed against Info-ZIP's unzip in the same run: a 200 MB
// archive of mixed files to disk (unzip -o -qq), and one large entry to
// memory (unzip -p into a pipe read to memory). The archives are made on the
// first run in /tmp/pixamp-unzip-bench and kept for later runs.
#include "unzip/unzip.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The environment handed to every child started with posix_spawnp.
extern char **environ;

namespace {

namespace fs = std::filesystem;
using namespace pixlib;

const fs::path kWork = "/tmp/pixamp-unzip-bench";
const fs::path kMixedZip = kWork / "mixed.zip";
const fs::path kLargeZip = kWork / "large.zip";
const char *const kLargeEntry = "large.dat";

// Text that compresses about as well as source code or logs do.
std::string textLike(std::mt19937 &random, std::size_t size) {
  static const char *const kWords[] = {"zip",    "entry", "folder", "archive", "picture", "video", "encoder",
                                       "window", "the",   "of",     "and",     "1024",    "0x7f",  "return",
                                       "value",  "{",     "}",      "();",     "\n",      "    "};
  std::uniform_int_distribution<std::size_t> pick(0, std::size(kWords) - 1);
  std::string text;
  text.reserve(size + 16);
  while (text.size() < size) {
    text += kWords[pick(random)];
    text += ' ';
  }
  // The loop overshoots by up to one word and a space; trimming gives exactly `size` bytes,
  // possibly ending mid-word.
  text.resize(size);
  return text;
}

std::string randomBytes(std::mt19937 &random, std::size_t size) {
  std::string bytes(size, '\0');
  for (char &c : bytes)
    c = static_cast<char>(random());
  return bytes;
}

void writeFile(const fs::path &path, const std::string &content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Starts `args[0]`, looked up on PATH, optionally with its standard output on `stdoutFd`, waits
// for it and returns its exit status; -1 when it cannot be started or does not exit normally.
int run(const std::vector<std::string> &args, int stdoutFd = -1) {
  std::vector<char *> argv;
  for (const std::string &a : args)
    argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdoutFd >= 0)
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  pid_t pid = 0;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed)
    return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// About 200 MB: 2000 small text files, 400 medium text files, 40 files of
// random bytes that do not compress.
void makeArchives() {
  // Only the archives' existence is checked, so archives from an earlier run are reused as they
  // are.
  if (fs::exists(kMixedZip) && fs::exists(kLargeZip))
    return;
  std::fprintf(stderr, "making the benchmark archives in %s ...\n", kWork.c_str());
  fs::remove_all(kWork);
  std::mt19937 random(7);
  const fs::path tree = kWork / "tree";
  // Sizes run from 1,024 to 41,983 bytes, that is 1024 plus 0 to 40,959; the files are spread over
  // 20 folders by i % 20, so file 37 goes to small/17/37.txt.
  for (int i = 0; i < 2000; ++i)
    writeFile(tree / "small" / std::to_string(i % 20) / (std::to_string(i) + ".txt"),
              textLike(random, 1024 + random() % (40 * 1024)));
  // The 400 medium files are 204,800 bytes each, about 78 MiB; the 40 binary files below add 80
  // MiB more.
  for (int i = 0; i < 400; ++i)
    writeFile(tree / "medium" / (std::to_string(i) + ".log"), textLike(random, 200 * 1024));
  for (int i = 0; i < 40; ++i)
    writeFile(tree / "binary" / (std::to_string(i) + ".bin"), randomBytes(random, 2 * 1024 * 1024));
  // The large entry is 80 MiB of text followed by 20 MiB of random bytes, so it has both a
  // compressible and an incompressible part.
  writeFile(kWork / "large" / kLargeEntry,
            textLike(random, 80 * 1024 * 1024) + randomBytes(random, 20 * 1024 * 1024));
  // With the work folder current, zip stores the paths as tree/..., relative to it; the folder
  // stays current for the rest of the process.
  fs::current_path(kWork);
  // The shell changes into `large` first so the entry is stored under its bare name, the same name
  // BM_UnzipItemToMemory looks up.
  if (run({"zip", "-q", "-r", kMixedZip.string(), "tree"}) != 0 ||
      run({"sh", "-c", "cd large && zip -q " + kLargeZip.string() + " " + kLargeEntry}) != 0) {
    std::fprintf(stderr, "zip failed\n");
    std::exit(1);
  }
  fs::remove_all(tree);
  fs::remove_all(kWork / "large");
}

// Opens the mixed archive each iteration, extracts every entry by index under `out` and closes it,
// so opening and reading the directory are timed too.
void BM_UnzipItemToDisk(benchmark::State &state) {
  const fs::path out = kWork / "out-pixamp";
  fs::create_directories(out);
  for (auto _ : state) {
    HZIP hz = OpenZip(kMixedZip.c_str(), nullptr);
    SetUnzipBaseDir(hz, out.c_str());
    ZIPENTRY ze;
    GetZipItem(hz, -1, &ze);
    // The code takes the entry count from ze.index after asking for item -1.
    const int count = ze.index;
    for (int i = 0; i < count; ++i) {
      GetZipItem(hz, i, &ze);
      if (UnzipItem(hz, i, ze.name) != ZipOk)
        state.SkipWithError("extraction failed");
    }
    CloseZipU(hz);
  }
  // Throughput is measured against the compressed archive's size, as in BM_InfoZipToDisk, so the
  // two rates compare.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(kMixedZip)));
}

// -o overwrites without asking, since each iteration extracts over the previous one; -qq silences
// output; a separate folder keeps the two extractions apart.
void BM_InfoZipToDisk(benchmark::State &state) {
  const fs::path out = kWork / "out-infozip";
  for (auto _ : state)
    if (run({"unzip", "-o", "-qq", kMixedZip.string(), "-d", out.string()}) != 0)
      state.SkipWithError("unzip failed");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(fs::file_size(kMixedZip)));
}

void BM_UnzipItemToMemory(benchmark::State &state) {
  std::vector<char> buffer;
  for (auto _ : state) {
    HZIP hz = OpenZip(kLargeZip.c_str(), nullptr);
    int index = -1;
    ZIPENTRY ze;
    FindZipItem(hz, kLargeEntry, false, &index, &ze);
    // The buffer is kept across iterations, so only the first resize allocates.
    buffer.resize(ze.size);
    if (UnzipItem(hz, index, buffer.data(), static_cast<std::uint32_t>(ze.size)) != ZipOk)
      state.SkipWithError("extraction failed");
    CloseZipU(hz);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(buffer.size()));
}

void BM_InfoZipToPipe(benchmark::State &state) {
  std::vector<char> buffer;
  std::size_t total = 0;
  for (auto _ : state) {
    int ends[2];
    if (pipe(ends) != 0)
      state.SkipWithError("pipe failed");
    std::vector<std::string> args = {"unzip", "-p", kLargeZip.string(), kLargeEntry};
    std::vector<char *> argv;
    for (std::string &a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, ends[0]);
    pid_t pid = 0;
    posix_spawnp(&pid, "unzip", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so read() sees end of file once unzip exits; otherwise the
    // loop below would wait forever.
    close(ends[1]);
    total = 0;
    for (;;) {
      // Room is kept for one more 64 KiB read by doubling: an empty buffer becomes 65,536 bytes,
      // and after the first full read it becomes 131,072. Being kept across iterations, it rarely
      // grows after the first.
      if (buffer.size() < total + 65536)
        buffer.resize(std::max<std::size_t>(buffer.size() * 2, total + 65536));
      const ssize_t n = read(ends[0], buffer.data() + total, 65536);
      if (n <= 0)
        break;
      total += static_cast<std::size_t>(n);
    }
    close(ends[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(total));
}

// Real time is reported because the Info-ZIP runs do their work in a child process, whose CPU time
// this process does not count.
BENCHMARK(BM_UnzipItemToDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InfoZipToDisk)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_UnzipItemToMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InfoZipToPipe)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Keeps each benchmark's real time per iteration, for the ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  // Keeps the adjusted real time under each run's full name; a later run of the same name replaces
  // it.
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &r : runs)
      seconds_[r.benchmark_name()] = r.GetAdjustedRealTime();
  }

  // Prints ours divided by theirs, below 1 meaning faster than unzip; prints nothing when either
  // was not run, as when a filter leaves it out.
  void printRatio(const char *what, const std::string &ours, const std::string &theirs) const {
    const auto a = seconds_.find(ours);
    const auto b = seconds_.find(theirs);
    if (a != seconds_.end() && b != seconds_.end())
      std::printf("%-28s %.3f x unzip\n", what, a->second / b->second);
  }

private:
  std::map<std::string, double> seconds_;
};

} // namespace

// Archives are made before flags are read, so even a run that filters out every benchmark makes
// them.
int main(int argc, char **argv) {
  makeArchives();
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\n");
  reporter.printRatio("mixed archive to disk:", "BM_UnzipItemToDisk/iterations:5/real_time",
                      "BM_InfoZipToDisk/iterations:5/real_time");
  reporter.printRatio("large entry to memory:", "BM_UnzipItemToMemory/iterations:5/real_time",
                      "BM_InfoZipToPipe/iterations:5/real_time");
  benchmark::Shutdown();
  return 0;
}
