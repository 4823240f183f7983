// Child-process costs: capturing 256 MiB of output with AppRunStdout against
// plain pipe reads of the same child in the same run, and starting short
// children against a bare posix_spawn + waitpid loop. Prints the ratios at
// the end. Build with -DPIXAMP_BENCH=ON -DCMAKE_BUILD_TYPE=Release.
#include "threads/threads.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr std::size_t kOutputBytes = std::size_t(256) << 20;

// `<bench> --produce` writes kOutputBytes to standard output and ends,
// before the benchmark library starts.
const bool kProducer = [] {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string args((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (args.find(std::string("\0--produce\0", 11)) == std::string::npos)
    return false;
  std::vector<char> block(1 << 16, 'x');
  for (std::size_t done = 0; done < kOutputBytes;) {
    ssize_t n = ::write(1, block.data(), std::min(block.size(), kOutputBytes - done));
    if (n <= 0)
      std::_Exit(1);
    done += static_cast<std::size_t>(n);
  }
  std::_Exit(0);
}();

std::string self() {
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  return std::string(buffer, n > 0 ? static_cast<std::size_t>(n) : 0);
}

// Starts `argv` with its standard output on a new pipe; returns the read end.
int spawnReading(const std::vector<const char *> &argv, pid_t &pid) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  if (::posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char **>(argv.data()), environ) != 0)
    std::abort();
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  return fds[0];
}

void checkSize(benchmark::State &state, std::size_t got) {
  if (got != kOutputBytes)
    state.SkipWithError("short output");
}

void Capture_AppRunStdout(benchmark::State &state) {
  const std::string command = "\"" + self() + "\" --produce";
  for (auto _ : state) {
    std::size_t got = 0;
    pixlib::AppRunStdout(command, {}, [&](std::string all) { got = all.size(); });
    checkSize(state, got);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputBytes));
}

// The same work by hand: every byte kept in one string.
void Capture_ReadKeepingAll(benchmark::State &state) {
  const std::string program = self();
  for (auto _ : state) {
    pid_t pid;
    int fd = spawnReading({program.c_str(), "--produce", nullptr}, pid);
    std::string all;
    char buffer[32768];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
      all.append(buffer, static_cast<std::size_t>(n));
    ::close(fd);
    ::waitpid(pid, nullptr, 0);
    checkSize(state, all.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputBytes));
}

// What the pipe itself allows: the same reads, nothing kept.
void Capture_ReadKeepingNothing(benchmark::State &state) {
  const std::string program = self();
  for (auto _ : state) {
    pid_t pid;
    int fd = spawnReading({program.c_str(), "--produce", nullptr}, pid);
    std::size_t got = 0;
    char buffer[32768];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
      got += static_cast<std::size_t>(n);
    ::close(fd);
    ::waitpid(pid, nullptr, 0);
    checkSize(state, got);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputBytes));
}

// The run-time library's way: popen and fread into one string.
void Capture_PopenFread(benchmark::State &state) {
  const std::string command = "'" + self() + "' --produce";
  for (auto _ : state) {
    FILE *p = ::popen(command.c_str(), "r");
    std::string all;
    char buffer[32768];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
      all.append(buffer, n);
    ::pclose(p);
    checkSize(state, all.size());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kOutputBytes));
}

void Spawn_AppRunStdout(benchmark::State &state) {
  for (auto _ : state)
    pixlib::AppRunStdout("/bin/true", {}, {});
}

void Spawn_AppRunWaitHidden(benchmark::State &state) {
  for (auto _ : state)
    if (pixlib::AppRunWaitHidden("/bin/true") != 0)
      state.SkipWithError("true failed");
}

void Spawn_PosixSpawnWaitpid(benchmark::State &state) {
  const char *argv[] = {"/bin/true", nullptr};
  for (auto _ : state) {
    pid_t pid;
    if (::posix_spawn(&pid, argv[0], nullptr, nullptr, const_cast<char **>(argv), environ) != 0)
      std::abort();
    ::waitpid(pid, nullptr, 0);
  }
}

// Repeated, and compared by their medians, because the machine is shared.
BENCHMARK(Capture_AppRunStdout)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->UseRealTime();
BENCHMARK(Capture_ReadKeepingAll)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->UseRealTime();
BENCHMARK(Capture_ReadKeepingNothing)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->UseRealTime();
BENCHMARK(Capture_PopenFread)->Unit(benchmark::kMillisecond)->Iterations(2)->Repetitions(5)->UseRealTime();
BENCHMARK(Spawn_AppRunStdout)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->UseRealTime();
BENCHMARK(Spawn_AppRunWaitHidden)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->UseRealTime();
BENCHMARK(Spawn_PosixSpawnWaitpid)->Unit(benchmark::kMicrosecond)->Iterations(200)->Repetitions(5)->UseRealTime();

// The console table, then each contender's median time per run relative to
// its baseline's (below 1 is faster than the baseline), both in wall-clock
// time and in this process's CPU time, which a busy machine disturbs less.
class RatioReporter : public benchmark::ConsoleReporter {
public:
  void ReportRuns(const std::vector<Run> &runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs)
      if (!run.error_occurred && run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")
        medians_[run.run_name.function_name] = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    const char *pairs[][2] = {{"Capture_AppRunStdout", "Capture_ReadKeepingAll"},
                              {"Capture_AppRunStdout", "Capture_ReadKeepingNothing"},
                              {"Capture_AppRunStdout", "Capture_PopenFread"},
                              {"Capture_ReadKeepingAll", "Capture_ReadKeepingNothing"},
                              {"Spawn_AppRunStdout", "Spawn_PosixSpawnWaitpid"},
                              {"Spawn_AppRunWaitHidden", "Spawn_PosixSpawnWaitpid"}};
    std::printf("\ntime relative to the baseline:      wall   cpu\n");
    for (const auto &p : pairs)
      if (medians_.count(p[0]) && medians_.count(p[1]))
        std::printf("  %-22s / %-26s %5.2f %5.2f\n", p[0], p[1], medians_[p[0]].first / medians_[p[1]].first,
                    medians_[p[0]].second / medians_[p[1]].second);
  }

private:
  std::map<std::string, std::pair<double, double>> medians_; // wall, cpu
};

} // namespace

int main(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  return 0;
}
