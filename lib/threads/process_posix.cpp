// POSIX side of running commands: pipe2, posix_spawn, waitpid, popen and
// pkexec. Only generic UNIX code lives here.
#include "threads/threads.h"

#include "base/child.h"
#include "base/spawn.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pixlib {

namespace {

// However the read loop is left, a throwing callback included: closes the
// read end, then has the child reaped, since nobody here waits for it and
// it would otherwise stay a zombie.
struct ChildOutput {
  int fd;
  pid_t pid;
  ~ChildOutput() {
    ::close(fd);
    if (pid > 0)
      detail::reapAfterOutput(pid);
  }
};

// Starts `command` with its output on a new pipe whose read end goes to
// `readFd`. Returns the child's id, or -1 with the reason in `error`.
pid_t startCaptured(const std::string &command, int &readFd, int &error) {
  std::vector<std::string> argv;
  if (command.find('\0') == std::string::npos)
    argv = splitCommandLine(command);
  if (argv.empty()) {
    error = EINVAL;
    return -1;
  }
  std::string file = detail::findProgram(argv[0], true);
  if (file.empty()) {
    error = ENOENT;
    return -1;
  }
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    error = errno;
    return -1;
  }
  pid_t pid = detail::spawnInSession(file, argv, fds[1], error);
  // From here only the child, and whatever it passes the pipe on to, holds
  // the write end, so the read loop ends when the last of them has closed it.
  ::close(fds[1]);
  if (pid < 0)
    ::close(fds[0]);
  else
    readFd = fds[0];
  return pid;
}

// Waits until `pid` has ended without reaping it, so that its id cannot be
// reused while a ChildStop may still signal it.
void waitUnreaped(pid_t pid) {
  siginfo_t info;
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
}

ChildStatus reap(pid_t pid) {
  ChildStatus result;
  int status;
  pid_t done;
  while ((done = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  if (done != pid)
    return result; // reaped by someone else: nothing can be said of how it ended
  if (WIFEXITED(status))
    result.exitCode = WEXITSTATUS(status);
  else if (WIFSIGNALED(status))
    result.signal = WTERMSIG(status);
  return result;
}

} // namespace

void ChildStop::stop() {
  boost::mutex::scoped_lock lock(mutex_);
  stopped_ = true;
  if (running_ > 0)
    ::kill(-static_cast<pid_t>(running_), SIGTERM); // its session's group: the child and what it started
}

bool ChildStop::stopped() {
  boost::mutex::scoped_lock lock(mutex_);
  return stopped_;
}

void AppRunStdout(std::string command, std::function<void(std::string)> onChunk,
                  std::function<void(std::string)> onEnd) {
  int readFd = -1, error = 0;
  pid_t pid = startCaptured(command, readFd, error);
  if (pid < 0)
    return;
  std::string whole;
  {
    ChildOutput output{readFd, pid};
    whole = detail::readChunks(output.fd, onChunk, static_cast<bool>(onEnd));
  }
  if (onEnd)
    onEnd(std::move(whole)); // nothing here needs it any more
}

ChildStatus AppRunStdoutStatus(std::string command, std::function<void(std::string)> onChunk,
                               std::function<void(std::string)> onEnd, ChildStop *stop) {
  ChildStatus result;
  int readFd = -1;
  pid_t pid;
  {
    // Started and registered in one step, so that a stop either comes
    // before the start and prevents it, or finds the child to signal.
    boost::unique_lock<boost::mutex> lock;
    if (stop) {
      lock = boost::unique_lock<boost::mutex>(stop->mutex_);
      if (stop->stopped_) {
        result.startError = ECANCELED;
        return result;
      }
    }
    pid = startCaptured(command, readFd, result.startError);
    if (pid < 0)
      return result;
    if (stop)
      stop->running_ = pid;
  }
  auto forget = [&] {
    if (stop) {
      boost::mutex::scoped_lock lock(stop->mutex_);
      stop->running_ = 0;
    }
  };
  std::string whole;
  try {
    whole = detail::readChunks(readFd, onChunk, static_cast<bool>(onEnd));
  } catch (...) {
    forget();
    ChildOutput output{readFd, pid};
    throw;
  }
  ::close(readFd);
  waitUnreaped(pid);
  forget();
  result = reap(pid);
  if (onEnd)
    onEnd(std::move(whole));
  return result;
}

std::string AppFindProgram(const std::string &program) { return detail::findProgram(program, true); }

int AppRunWaitHidden(std::string command) {
  // The system reads a command line up to its first zero byte.
  std::vector<std::string> argv = splitCommandLine(command.c_str());
  int error = 0;
  pid_t pid = detail::spawnInSession(argv.empty() ? std::string() : detail::findProgram(argv[0], true), argv,
                                     detail::kNullOutput, error);
  if (pid < 0)
    return error;
  int status;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return errno; // not a success: nothing is known of how it ended
  }
  if (WIFEXITED(status))
    return WEXITSTATUS(status);
  if (WIFSIGNALED(status))
    return 128 + WTERMSIG(status); // as the shells report it
  return 0;
}

std::string exec(const char *command) {
  FILE *pipe = ::popen(command, "r");
  if (!pipe)
    return "ERROR";
  // fread rather than fgets: a zero byte in the output must not cut off
  // what follows it in the same read.
  std::string out;
  char buffer[128];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
    out.append(buffer, n);
  ::pclose(pipe);
  return out;
}

void startRunAsAdmin(std::string program, std::string parameters) {
  std::vector<std::string> argv{"pkexec", program};
  // Every word of the parameters is an argument, none the program word.
  std::vector<std::string> words = splitCommandLine("- " + parameters);
  argv.insert(argv.end(), words.begin() + 1, words.end());
  startDetached(argv);
  std::exit(0);
}

} // namespace pixlib
