// Downloading a 1,000,000-byte body over loopback: httpget against the curl
// program run by this one (curl -q -s -o /dev/null <url>), and against a
// bare libcurl transfer into a string, all from the same local server in the
// same run. Prints a table of speeds relative to curl at the end. Build with
// -DPIXAMP_BENCH=ON -DCMAKE_BUILD_TYPE=Release.
#include "files/download.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace {

constexpr std::size_t kBodyBytes = 1000000;

// Answers every request with the same body, one connection at a time, and
// lets the client close first so that no reply is cut short.
class BodyServer {
public:
  BodyServer()
      : reply_("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBodyBytes) + "\r\nConnection: close\r\n\r\n" +
               std::string(kBodyBytes, 'x')) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::listen(listener_, 16) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr *>(&address), &length) != 0)
      std::abort();
    url_ = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/body";
    thread_ = std::thread([this] { run(); });
  }
  ~BodyServer() {
    stopping_ = true;
    thread_.join();
    ::close(listener_);
  }
  BodyServer(const BodyServer &) = delete;
  BodyServer &operator=(const BodyServer &) = delete;

  const std::string &url() const { return url_; }

private:
  void run() {
    char buffer[4096];
    while (!stopping_) {
      pollfd waiting{listener_, POLLIN, 0};
      if (::poll(&waiting, 1, 20) <= 0)
        continue;
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0)
        continue;
      std::string head;
      while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0)
          break;
        head.append(buffer, static_cast<std::size_t>(n));
      }
      for (std::size_t sent = 0; sent < reply_.size();) {
        const ssize_t n = ::send(connection, reply_.data() + sent, reply_.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
          break;
        sent += static_cast<std::size_t>(n);
      }
      ::shutdown(connection, SHUT_WR);
      while (::recv(connection, buffer, sizeof buffer, 0) > 0) {
      }
      ::close(connection);
    }
  }

  std::string reply_;
  std::string url_;
  int listener_ = -1;
  std::atomic<bool> stopping_{false};
  std::thread thread_;
};

BodyServer *server;

void finish(benchmark::State &state) { state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBodyBytes)); }

void Download_httpget(benchmark::State &state) {
  for (auto _ : state) {
    const std::string body = pixlib::httpget(server->url());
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
    curl_easy_setopt(curl, CURLOPT_URL, server->url().c_str());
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
  std::vector<std::string> args = {"curl", "-q", "-s", "-o", "/dev/null", server->url()};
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
  BodyServer body;
  server = &body;
  benchmark::Initialize(&argc, argv);
  pixbench::RatioReporter reporter("curl");
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
