// Traces from the user interface thread reach standard output in order, and
// a standard output nobody reads cannot hold up the thread that traces.
#include "ui_trace.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace pixlib {
namespace {

// Standard output on a pipe for the test's length, then back.
class StdoutOnPipe {
public:
  StdoutOnPipe() {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    EXPECT_EQ(::pipe(ends_), 0);
    ::dup2(ends_[1], STDOUT_FILENO);
  }
  ~StdoutOnPipe() {
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    ::close(ends_[1]);
    ::close(ends_[0]);
  }
  // Everything that arrives until nothing has for half a second.
  std::string drain() {
    ::fcntl(ends_[0], F_SETFL, O_NONBLOCK);
    std::string got;
    char buffer[65536];
    for (auto quiet = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - quiet < kQuiet;) {
      ssize_t n = ::read(ends_[0], buffer, sizeof buffer);
      if (n > 0) {
        got.append(buffer, static_cast<std::size_t>(n));
        quiet = std::chrono::steady_clock::now();
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    return got;
  }

private:
  static constexpr std::chrono::milliseconds kQuiet{500};
  int saved_ = -1;
  int ends_[2] = {-1, -1};
};

TEST(UiTrace, ReachesStandardOutputInOrderAndNeverBlocksTheCaller) {
  StdoutOnPipe out;
  const std::string line = "\nm " + std::string(100, 'k');
  // Far more than the pipe holds, with nobody reading yet: a caller that
  // waited for the output would never get past this loop.
  for (std::size_t i = 0; i < 2 * detail::kTraceBacklog; ++i)
    detail::traceFromUi(i == 0 ? "\nm first" : i == 1 ? "\nm second" : line);
  const std::string got = out.drain();
  EXPECT_EQ(got.rfind("\nm first\nm second\nm kkk", 0), 0u) << got.substr(0, 40);
  EXPECT_GT(got.size(), 65536u * 4) << "the writer goes on once the output is read";
}

} // namespace
} // namespace pixlib
