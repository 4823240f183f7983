// AppRunStdout, AppRunWaitHidden, exec and startRunAsAdmin with real
// children: this test program re-run in a child role, or small scripts.
#include "child_roles.h"

#include "threads/threads.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

using namespace pixlib;
namespace fs = std::filesystem;

namespace {

// What one AppRunStdout call handed to its callbacks.
struct Captured {
  std::vector<std::string> chunks;
  // One entry per onEnd call, so a size other than one shows the end handler ran too often or not
  // at all.
  std::vector<std::string> ends;
  // Chunks concatenated in arrival order; tests compare this with ends[0] to show the chunks are
  // raw, consecutive slices of the whole output.
  std::string joined() const {
    std::string all;
    for (const std::string &c : chunks)
      all += c;
    return all;
  }
};

Captured runStdout(const std::string &command) {
  Captured run;
  AppRunStdout(
      command, [&](std::string c) { run.chunks.push_back(c); }, [&](std::string all) { run.ends.push_back(all); });
  return run;
}

// Splits the "args" role's output: each argument ends in a zero byte.
std::vector<std::string> receivedArgs(const std::string &out) {
  std::vector<std::string> args;
  // Text after the last zero byte is dropped; for example "a\0\0b" gives {"a", ""}.
  for (std::size_t start = 0, end; (end = out.find('\0', start)) != std::string::npos; start = end + 1)
    args.push_back(out.substr(start, end - start));
  return args;
}

void makeScript(const fs::path &path, const std::string &body) {
  // Owner read, write and execute, so the script can be run by name when its folder is on PATH.
  testing_support::writeFile(path, "#!/bin/sh\n" + body + "\n");
  fs::permissions(path, fs::perms::owner_all);
}

TEST(AppRunStdout, HandsOnRawChunksAndEverythingOnce) {
  Captured crlf = runStdout(child::command("crlf"));
  ASSERT_EQ(crlf.ends.size(), 1u);
  EXPECT_EQ(crlf.ends[0], "a\rb\n");
  // The carriage return arrives untouched, and one write by the child comes through as a single
  // chunk.
  EXPECT_EQ(crlf.chunks, std::vector<std::string>{"a\rb\n"}); // one write, one chunk

  Captured zeros = runStdout(child::command("zeros"));
  ASSERT_EQ(zeros.ends.size(), 1u);
  // Six bytes of standard output, then four of standard error, ten in all; the zero bytes do not
  // cut the text short.
  EXPECT_EQ(zeros.ends[0], std::string("x\0y\0\0z\0err", 10)); // standard error joins in order
  EXPECT_EQ(zeros.joined(), zeros.ends[0]);
}

TEST(AppRunStdout, BigOutputArrivesInBoundedChunksThatJoinUp) {
  Captured big = runStdout(child::command("big"));
  ASSERT_EQ(big.ends.size(), 1u);
  ASSERT_EQ(big.ends[0].size(), child::kBigSize);
  for (std::size_t i = 0; i < child::kBigSize; ++i)
    ASSERT_EQ(big.ends[0][i], child::bigByte(i)) << "at " << i;
  // Three full reads hold 3 × 32768 = 98304 bytes, short of 100000, so at least four chunks are
  // needed.
  EXPECT_GE(big.chunks.size(), 4u); // 100000 bytes cannot fit in three reads of 32768
  for (const std::string &c : big.chunks)
    EXPECT_LE(c.size(), 32768u);
  EXPECT_EQ(big.joined(), big.ends[0]);
}

// The child writes "early " and exits; its grandchild writes "late" half a second later on the
// inherited output, so the end comes only once that last holder closes it.
TEST(AppRunStdout, WaitsForAGrandchildThatHoldsThePipe) {
  Captured run = runStdout(child::command("grandchild"));
  ASSERT_EQ(run.ends.size(), 1u);
  EXPECT_EQ(run.ends[0], "early late");
}

TEST(AppRunStdout, ChildGetsNullInputOwnSessionAndNoTerminal) {
  Captured run = runStdout(child::command("streams"));
  ASSERT_EQ(run.ends.size(), 1u);
  EXPECT_EQ(run.ends[0], "stdin:null session:own tty:none");
}

// The first call's grandchild keeps that call's pipe open for about half a second.
TEST(AppRunStdout, ChildGetsOnlyItsStandardStreams) {
  // Not even the pipe of a call running at the same time on another thread,
  // nor whatever this test program was given by its own parent.
  std::promise<void> firstReading;
  std::thread first([&] {
    bool told = false;
    AppRunStdout(child::command("grandchild"), [&](std::string) {
      if (!told)
        firstReading.set_value();
      told = true;
    }, {});
  });
  // The second run starts only after the first call has seen output, so both pipes are open at the
  // same moment.
  firstReading.get_future().wait();
  Captured second = runStdout(child::command("fds"));
  first.join();
  // The fds role leaves out the descriptor of its own directory listing, so only 0, 1 and 2 may
  // remain.
  EXPECT_EQ(second.ends, std::vector<std::string>{"0 1 2 "});
}

TEST(AppRunStdout, EmptyCallbacksStillRunTheChildToItsEnd) {
  testing_support::TempDir dir;
  const fs::path marker = dir / "marker";
  // The marker file shows that the child ran although neither callback was set.
  AppRunStdout(child::command("touch", quoteArgument(marker.string())), {}, {});
  EXPECT_EQ(testing_support::readFile(marker), "ran");
}

TEST(AppRunStdout, CommandsThatStartNothingCallNothing) {
  testing_support::TempDir dir;
  const std::string marker = (dir / "marker").string();
  const std::string cases[] = {
      "pixamp-no-such-program --flag",
      "./no/such/program",
      "",
      "   \t ",
      (dir / "").string(), // a folder is not a program
      child::command("touch", quoteArgument(marker) + std::string(" a\0b", 4)), // zero byte
  };
  for (const std::string &command : cases) {
    int calls = 0;
    AppRunStdout(command, [&](std::string) { ++calls; }, [&](std::string) { ++calls; });
    EXPECT_EQ(calls, 0) << command;
  }
  EXPECT_FALSE(fs::exists(marker));
}

// File names are bytes: whatever is not UTF-8 reaches the child as it is.
TEST(AppRunStdout, PassesBytesThatAreNotUtf8Unchanged) {
  // Whatever bytes these are, quoteArgument passes them through, and the args role echoes them
  // back between zero bytes.
  const std::string words[] = {"caf\xe9.jpg", "\xff\xfe", "\xc0\xaf", "\xed\xa0\x80 and blanks"};
  std::string args;
  for (const std::string &w : words)
    args += " " + quoteArgument(w);
  Captured run = runStdout(child::command("args", args));
  ASSERT_EQ(run.ends.size(), 1u);
  EXPECT_EQ(receivedArgs(run.ends[0]), std::vector<std::string>(std::begin(words), std::end(words)));
}

TEST(AppRunStdoutStatus, TellsHowTheChildEnded) {
  const struct {
    std::string command;
    int exitCode, signal;
  } cases[] = {
      {child::command("exit", "0"), 0, 0},
      {child::command("exit", "3"), 3, 0},
      {child::command("exit", "255"), 255, 0},
      {"sh -c \"kill -KILL $$\"", -1, SIGKILL},
      {"sh -c \"kill -XFSZ $$\"", -1, SIGXFSZ},
  };
  for (const auto &c : cases) {
    // A child ended by a signal gives exit code -1 and that signal; succeeded() holds only for
    // exit code 0.
    ChildStatus status = AppRunStdoutStatus(c.command, {}, {});
    EXPECT_TRUE(status.started()) << c.command;
    EXPECT_EQ(status.exitCode, c.exitCode) << c.command;
    EXPECT_EQ(status.signal, c.signal) << c.command;
    EXPECT_EQ(status.succeeded(), c.exitCode == 0) << c.command;
  }
  // AppRunStdoutStatus waited for each child, so none is left unreaped.
  EXPECT_EQ(testing_support::zombieChildren(), 0);
}

TEST(AppRunStdoutStatus, SaysWhyNothingStartedAndCallsNothing) {
  const struct {
    std::string command;
    int error;
  } cases[] = {
      {"pixamp-no-such-program", ENOENT},
      {"", EINVAL},
      {" \t", EINVAL},
      {std::string("sh -c \"touch x\"\0", 16), EINVAL},
  };
  for (const auto &c : cases) {
    int calls = 0;
    ChildStatus status = AppRunStdoutStatus(c.command, [&](std::string) { ++calls; }, [&](std::string) { ++calls; });
    EXPECT_EQ(status.startError, c.error) << testing::PrintToString(c.command);
    EXPECT_FALSE(status.succeeded());
    EXPECT_EQ(calls, 0);
  }
}

TEST(AppRunStdoutStatus, HandsOnTheOutputLikeAppRunStdout) {
  std::string chunks, end;
  ChildStatus status = AppRunStdoutStatus(
      child::command("zeros"), [&](std::string c) { chunks += c; }, [&](std::string all) { end = all; });
  EXPECT_TRUE(status.succeeded());
  EXPECT_EQ(end, std::string("x\0y\0\0z\0err", 10));
  EXPECT_EQ(chunks, end);
}

TEST(AppRunStdoutStatus, WaitsForAChildThatOutlivesItsOutput) {
  testing_support::TempDir dir;
  const fs::path marker = dir / "marker";
  ChildStatus status = AppRunStdoutStatus(child::command("linger", quoteArgument(marker.string())), {}, {});
  EXPECT_TRUE(status.succeeded());
  // The linger role closes its output and writes the marker two seconds later, so the marker shows
  // the call waited for the process itself and not only for the end of its output.
  EXPECT_EQ(testing_support::readFile(marker), "ran") << "returned before the child had ended";
}

TEST(ChildStop, EndsTheRunningChildAndPreventsTheNext) {
  ChildStop stop;
  std::promise<void> running;
  std::thread stopper([&] {
    // stop() is called only after the first output, so the child is already running when it is
    // ended.
    running.get_future().wait();
    stop.stop();
  });
  bool told = false;
  const auto started = std::chrono::steady_clock::now();
  // With exec, sleep replaces the shell, so the terminating signal reaches the process that would
  // otherwise sleep for thirty seconds.
  ChildStatus status = AppRunStdoutStatus("sh -c \"echo on; exec sleep 30\"", [&](std::string) {
    if (!told)
      running.set_value();
    told = true;
  }, {}, &stop);
  stopper.join();
  EXPECT_EQ(status.signal, SIGTERM);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(20));
  EXPECT_TRUE(stop.stopped());

  int calls = 0;
  // The same ChildStop, once stopped, refuses any later start with ECANCELED and no callback.
  ChildStatus next = AppRunStdoutStatus(child::command("exit", "0"), [&](std::string) { ++calls; }, {}, &stop);
  EXPECT_EQ(next.startError, ECANCELED);
  EXPECT_EQ(calls, 0);
}

TEST(AppFindProgram, FindsWhatACommandWouldRun) {
  std::string shell = testing_support::commandOutput("command -v sh");
  // The newline is added to match the line end in the shell's output.
  EXPECT_EQ(AppFindProgram("sh") + "\n", shell);
  EXPECT_EQ(AppFindProgram("pixamp-no-such-program"), "");
  EXPECT_EQ(AppFindProgram(""), "");
}

// An ignored SIGPIPE (GTK's chooser leaves one behind) must not reach the
// children: a child writing to a closed pipe would go on instead of ending.
TEST(AppRunStdout, ChildStartsWithDefaultSignalDispositions) {
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  Captured run = runStdout(child::command("sigpipe"));
  ChildStatus status;
  std::string seen;
  status = AppRunStdoutStatus(child::command("sigpipe"), {}, [&](std::string all) { seen = all; });
  ::sigaction(SIGPIPE, &old, nullptr);
  ASSERT_EQ(run.ends.size(), 1u);
  // The sigpipe role reports only the word before the first blank.
  EXPECT_EQ(run.ends[0], "default");
  EXPECT_EQ(seen, "default");
}

#if !defined(__SANITIZE_ADDRESS__) // its quarantine keeps freed chunks resident
// Output nobody asked to keep is not kept: 256 MiB through a chunk handler
// alone must not raise the peak memory by anything like that.
TEST(AppRunStdout, KeepsNothingWithoutAnEndHandler) {
  rusage before{}, after{};
  ::getrusage(RUSAGE_SELF, &before);
  std::size_t seen = 0;
  AppRunStdout(child::command("flood", "256"), [&](std::string chunk) { seen += chunk.size(); }, {});
  ::getrusage(RUSAGE_SELF, &after);
  // 256u << 20 = 268435456 bytes, all delivered to the chunk handler.
  EXPECT_EQ(seen, 256u << 20);
  // ru_maxrss is in kilobytes here, so 64 × 1024 allows a rise of 64 MiB, a quarter of what passed
  // through.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes";
}
#endif

TEST(AppRunWaitHidden, AFailedWaitIsNotASuccess) {
  // With SIGCHLD ignored the system reaps children itself, and waiting fails.
  struct sigaction ignore {}, old {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGCHLD, &ignore, &old);
  int result = AppRunWaitHidden(child::command("exit", "0"));
  ::sigaction(SIGCHLD, &old, nullptr);
  // The failed wait must come back as ECHILD, not as the exit code 0.
  EXPECT_EQ(result, ECHILD);
}

TEST(AppRunStdout, CallbackExceptionPassesOutUnchanged) {
  struct Stop {};
  // A local type proves the very exception object's type passes through AppRunStdout.
  EXPECT_THROW(AppRunStdout(child::command("big"), [](std::string) { throw Stop(); }, {}), Stop);
}

TEST(AppRunStdout, EndHandlerMayRunTheNextCommand) {
  std::string second;
  AppRunStdout(child::command("crlf"), {}, [&](std::string) {
    // A nested call made from inside the end handler of the outer call.
    AppRunStdout(child::command("line300"), {}, [&](std::string all) { second = all; });
  });
  EXPECT_EQ(second, std::string(300, 'L') + "\n");
}

TEST(AppRunStdout, LooksBesideTheExecutableBeforePath) {
  testing_support::TempDir dir;
  fs::create_directories(dir / "app");
  fs::create_directories(dir / "path");
  fs::copy_file(child::program(), dir / "app" / "prog");
  makeScript(dir / "path" / "pixamp-probe", "printf 'from PATH'");
  testing_support::EnvGuard path("PATH", (dir / "path").string() + ":/usr/bin:/bin");

  // Nothing named pixamp-probe sits beside the copy yet, so the one on PATH runs.
  EXPECT_EQ(runStdout("\"" + (dir / "app" / "prog").string() + "\" --child=run-beside").ends,
            std::vector<std::string>{"from PATH"});
  // Once a script sits beside the copied program, it wins over the one on PATH.
  makeScript(dir / "app" / "pixamp-probe", "printf 'beside'");
  EXPECT_EQ(runStdout("\"" + (dir / "app" / "prog").string() + "\" --child=run-beside").ends,
            std::vector<std::string>{"beside"});
}

TEST(AppRunStdout, QuotedArgumentsArriveExactly) {
  const std::vector<std::string> nasty = {
      "plain", "", "two words", "tab\there", "new\nline", "\"", "a\"b", "\\", "a\\", "a\\\\", "\\\"",
      "\\\\\"\\", "C:\\Program Files\\", "\\\\server\\share\\", "\"quoted\"", "  ", "ção ß 日本",
      "%PATH%", "$HOME", "a'b", "*?", "--child=crlf"};
  std::string args;
  for (const std::string &a : nasty)
    args += " " + quoteArgument(a);
  Captured run = runStdout(child::command("args", args));
  ASSERT_EQ(run.ends.size(), 1u);
  EXPECT_EQ(receivedArgs(run.ends[0]), nasty);
}

TEST(AppRunStdout, LeavesNoZombiesAfterManyRuns) {
  for (int i = 0; i < 200; ++i)
    AppRunStdout("true", {}, {});
  // The children are reaped in the background; give the reapers a moment.
  for (int tries = 0; tries < 100 && testing_support::zombieChildren() > 0; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(testing_support::zombieChildren(), 0);
}

TEST(AppRunStdout, ReturnsAtTheEndOfOutputWithoutWaitingForTheChild) {
  testing_support::TempDir dir;
  const fs::path marker = dir / "marker";
  // The linger role writes "bye", closes its output, and only writes the marker after two more
  // seconds.
  Captured run = runStdout(child::command("linger", quoteArgument(marker.string())));
  EXPECT_EQ(run.ends, std::vector<std::string>{"bye"});
  EXPECT_FALSE(fs::exists(marker)); // still running
  // Up to 200 waits of 50 ms, ten seconds, for the child to finish and be reaped.
  for (int tries = 0; tries < 200 && !(fs::exists(marker) && testing_support::zombieChildren() == 0); ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(fs::exists(marker));
  EXPECT_EQ(testing_support::zombieChildren(), 0); // reaped once it ended
}

TEST(AppRunWaitHidden, ReturnsTheExitCodeOrTheStartError) {
  EXPECT_EQ(AppRunWaitHidden(child::command("exit", "3")), 3);
  EXPECT_EQ(AppRunWaitHidden(child::command("exit", "0")), 0);
  EXPECT_EQ(AppRunWaitHidden("pixamp-no-such-program"), ENOENT);
  // A death by signal is reported as 128 plus the signal number, 143 for SIGTERM.
  EXPECT_EQ(AppRunWaitHidden("sh -c \"kill -TERM $$\""), 128 + SIGTERM);
}

TEST(Exec, ReturnsStandardOutputWhole) {
  const std::string self = "'" + child::program() + "'";
  EXPECT_EQ(exec((self + " --child=line300").c_str()), std::string(300, 'L') + "\n");
  // Standard error is not captured; zero bytes do not cut the text.
  EXPECT_EQ(exec((self + " --child=zeros").c_str()), std::string("x\0y\0\0z", 6));
  EXPECT_EQ(exec("exit 0"), "");
}

TEST(StartRunAsAdmin, AsksPkexecThenExitsNormally) {
  testing_support::TempDir dir;
  const fs::path record = dir / "pkexec-args";
  // A stand-in pkexec that writes down its arguments, one per line.
  makeScript(dir / "pkexec", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" + record.string() + "'");
  testing_support::EnvGuard path("PATH", dir.path().string() + ":/usr/bin:/bin");

  std::string out = exec((child::command("admin", "/usr/bin/tool \"-x \\\"a b\\\" c:\\\\dir\\\\\"") +
                          "; echo \" code=$?\"").c_str());
  // The atexit output shows the asking process ended through a normal exit with code 0.
  EXPECT_EQ(out, "exit handlers ran code=0\n");
  // pkexec runs on after the process that asked for it has ended.
  const std::string expected = "/usr/bin/tool\n-x\na b\nc:\\dir\\\n";
  // Up to 100 waits of 50 ms, because pkexec may finish after the asking process has exited.
  for (int tries = 0; tries < 100 && testing_support::readFile(record) != expected; ++tries)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(testing_support::readFile(record), expected);
}

} // namespace
