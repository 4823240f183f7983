// Downloading a 1,000,000-byte body over loopback: httpget against the curl
// program run by this one (curl -q -s -o /dev/null <url>), and against a
// bare libcurl transfer into a string, all from the same local server in the
// same run. Prints a table of speeds relative to curl at the end. Build with
// -DPIXAMP_BENCH=ON -DCMAKE_BUILD_TYPE=Release.
#include "files/download.h"

#include "loopback_http.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr std::size_t kBodyBytes = 1000000;

// Where the one body is served, by the same loopback server the tests use.
std::string url;

void finish(benchmark::State &state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes)); }

void Download_httpget(benchmark::State &state) {
  for (auto _ : state) {
    const std::string body = pixlib::httpget(url);
    if (body.size() != kBodyBytes)
      state.SkipWithError("short body");
    benchmark::DoNotOptimize(body.data());
  }
  finish(state);
}

std::size_t appendTo(char *data, std::size_t size, std::size_t count, void *body) {
  static_cast<std::string *>(body)->append(data, size * count);
  return size * count;
}

// What a caller of libcurl writes without thought for limits or schemes.
void Download_libcurl(benchmark::State &state) {
  for (auto _ : state) {
    std::string body;
    CURL *curl = curl_easy_init();
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, appendTo);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(curl);
    curl_easy_cleanup(curl);
    if (result != CURLE_OK || body.size() != kBodyBytes)
      state.SkipWithError("libcurl transfer failed");
    benchmark::DoNotOptimize(body.data());
  }
  finish(state);
}

// -q first: no ~/.curlrc of whoever runs this changes what curl does.
void Download_curl(benchmark::State &state) {
  std::vector<std::string> args = {"curl", "-q", "-s", "-o", "/dev/null", url};
  std::vector<char *> argv;
  for (std::string &arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  for (auto _ : state) {
    pid_t pid = 0;
    int status = 0;
    if (::posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0 ||
        ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
      state.SkipWithError("curl failed");
  }
  finish(state);
}

BENCHMARK(Download_httpget)->Name("download/1000000 bytes/httpget")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Download_libcurl)->Name("download/1000000 bytes/libcurl")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Download_curl)->Name("download/1000000 bytes/curl")->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  // Loopback straight, for all three alike.
  for (const char *name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    ::unsetenv(name);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  const std::string body(kBodyBytes, 'x');
  testing_support::LoopbackServer server([&](const std::string &) { return testing_support::page("200 OK", body); });
  url = server.url("/body");
  benchmark::Initialize(&argc, argv);
  pixbench::RatioReporter reporter("curl");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
