// processPipe with real children; its fatal failures are seen from a copy
// of this program that runs the object in a child role.
#include "child_roles.h"

#include "threads/threads.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <thread>
#include <unistd.h>

using namespace pixlib;

namespace {

struct PipeRun {
  std::vector<std::string> chunks;
  std::vector<std::string> ends;
};

PipeRun runPipe(const std::string &command) {
  PipeRun r;
  processPipe p;
  p.command = command;
  p.onChunk = [&](std::string c) { r.chunks.push_back(c); };
  p.onEnd = [&](std::string all) { r.ends.push_back(all); };
  p.run();
  EXPECT_EQ(p.stdoutWr, -1);
  EXPECT_EQ(::close(p.stdoutRd), 0); // left open for its owner
  return r;
}

TEST(ProcessPipe, DeliversChunksThenTheWhole) {
  PipeRun silent = runPipe(child::command("exit", "0"));
  EXPECT_TRUE(silent.chunks.empty());
  EXPECT_EQ(silent.ends, std::vector<std::string>{""});

  PipeRun big = runPipe(child::command("big"));
  ASSERT_EQ(big.ends.size(), 1u);
  EXPECT_EQ(big.ends[0].size(), child::kBigSize);
  std::string joined;
  for (const std::string &c : big.chunks) {
    EXPECT_LE(c.size(), 32768u);
    joined += c;
  }
  EXPECT_EQ(joined, big.ends[0]);
  EXPECT_GE(big.chunks.size(), 4u);

  EXPECT_EQ(runPipe(child::command("streams")).ends,
            std::vector<std::string>{"stdin:null session:own tty:none"});
}

TEST(ProcessPipe, EmptyCallbackRaisesWhenItWouldBeCalled) {
  processPipe p;
  p.command = child::command("crlf");
  p.onChunk = [](std::string) {};
  EXPECT_THROW(p.run(), std::bad_function_call);
  ::close(p.stdoutRd);
}

TEST(ProcessPipe, WriteToPipeCopiesTheInputAndCloses) {
  testing_support::TempDir dir;
  std::string content(70000, 'i'); // more than one read and more than the pipe holds
  content += "end";
  testing_support::writeFile(dir / "input", content);
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);

  processPipe p;
  p.inputFile = ::open((dir / "input").c_str(), O_RDONLY);
  p.stdinWr = fds[1];
  // Another thread drains the pipe, which cannot hold all of it at once.
  std::string received;
  std::thread reader([&] {
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0)
      received.append(buf, static_cast<std::size_t>(n));
  });
  p.WriteToPipe();
  reader.join(); // ends only because WriteToPipe closed the write end
  EXPECT_EQ(received, content);
  EXPECT_EQ(p.stdinWr, -1);
  ::close(p.inputFile);
  ::close(fds[0]);
}

TEST(ProcessPipe, FailedStartShowsTheStepAndEndsWithCodeOne) {
  const struct {
    std::string command, system;
  } cases[] = {
      {"pixamp-no-such-program", "No such file or directory"},
      {quoteArgument("/tmp/pixamp-missing-\xff"), "No such file or directory"}, // tried as it is: names are bytes
  };
  for (const auto &c : cases) {
    // Without the alert target (and so here) the message goes to standard error.
    std::string out = exec((child::command("pipe", "'" + c.command + "'") + " 2>&1; echo \" code=$?\"").c_str());
    EXPECT_NE(out.find("CreateProcess"), std::string::npos) << out;
    EXPECT_NE(out.find(c.system), std::string::npos) << out;
    EXPECT_NE(out.find(" code=1\n"), std::string::npos) << out;
  }
}

} // namespace
