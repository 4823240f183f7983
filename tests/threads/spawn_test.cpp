// Detached starts: the program runs on its own, clean, and nothing of ours
// is left to wait for it.
#include "child_roles.h"

#include "base/spawn.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

using namespace pixlib;
namespace fs = std::filesystem;

namespace {

// Each entry under /proc/self/task is one thread of this process, so a start that leaves a thread
// running shows up as a higher count.
int threadsOfThisProcess() {
  int count = 0;
  for ([[maybe_unused]] const auto &entry : fs::directory_iterator("/proc/self/task"))
    ++count;
  return count;
}

// After a thousand starts of "true", the thread count must match the starting count and there must
// be no zombie, so no start leaves a thread or an unreaped child behind.
TEST(StartDetached, ManyStartsLeaveNoThreadAndNoZombie) {
  const int threadsBefore = threadsOfThisProcess();
  for (int i = 0; i < 1000; ++i)
    ASSERT_TRUE(startDetached({"true"})) << i;
  EXPECT_EQ(threadsOfThisProcess(), threadsBefore);
  EXPECT_EQ(testing_support::zombieChildren(), 0);
}

TEST(StartDetached, ProgramStartsCleanInASessionOfItsOwn) {
  testing_support::TempDir dir;
  const fs::path seen = dir / "seen";
  // SIGPIPE is ignored only around the start; the expected report shows the child still sees the
  // default disposition.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  bool started = startDetached({child::program(), "--child=sigpipe-to", seen.string()});
  ::sigaction(SIGPIPE, &old, nullptr);
  ASSERT_TRUE(started);
  // Polls up to 200 times at 20 ms, about four seconds, because the detached child writes the file
  // in its own time.
  for (int tries = 0; tries < 200 && testing_support::readFile(seen).empty(); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(testing_support::readFile(seen), "default session:own");
}

TEST(StartDetached, MissingProgramIsAFailure) {
  EXPECT_FALSE(startDetached({"pixamp-no-such-program"}));
  EXPECT_FALSE(startDetached({"/no/such/program"}));
  // An empty argument list fails as well.
  EXPECT_FALSE(startDetached({}));
  EXPECT_EQ(testing_support::zombieChildren(), 0);
}

} // namespace
