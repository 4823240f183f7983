// POSIX side of detached starts: a grandchild in its own session, so that no
// process of ours is ever left to reap it. UNIX code, with Linux's
// close_range (glibc 2.34; before kernel 5.11 each descriptor is marked).
#include "base/spawn.h"

#include "base/child.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace pixlib {

namespace {

// The grandchild's side, between fork and exec: only async-signal-safe
// calls, on data made before the fork. Reports a failed exec through `report`.
[[noreturn]] void becomeProgram(const char *file, char *const *args, const sigset_t &defaults, int report,
                                int openMax) {
  ::setsid();
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int sig = 1; sig < NSIG; ++sig)
    if (sigismember(&defaults, sig) == 1)
      ::sigaction(sig, &standard, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  int null = ::open("/dev/null", O_RDONLY);
  if (null > 0) {
    ::dup2(null, STDIN_FILENO);
    ::close(null);
  }
  // Only the standard streams outlive the exec (the report pipe is
  // close-on-exec already).
  if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) != 0)
    for (int fd = STDERR_FILENO + 1; fd < openMax; ++fd)
      ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  ::execve(file, args, environ);
  int error = errno;
  [[maybe_unused]] ssize_t n = ::write(report, &error, sizeof error);
  ::_exit(127);
}

} // namespace

bool startDetached(const std::vector<std::string> &argv) {
  if (argv.empty())
    return false;
  const std::string file = detail::findProgram(argv[0], false);
  if (file.empty())
    return false;
  std::vector<char *> args;
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  sigset_t defaults;
  detail::allCatchableSignals(defaults);
  const int openMax = static_cast<int>(std::min(::sysconf(_SC_OPEN_MAX), 1L << 20));
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0)
    return false;

  // The middle process only starts the grandchild and ends at once; we reap
  // it here, and the grandchild, orphaned, is reaped by the system.
  pid_t middle = ::fork();
  if (middle == 0) {
    ::close(report[0]);
    pid_t grandchild = ::fork();
    if (grandchild == 0)
      becomeProgram(file.c_str(), args.data(), defaults, report[1], openMax);
    ::_exit(grandchild < 0 ? 1 : 0);
  }
  ::close(report[1]);
  bool started = false;
  if (middle > 0) {
    int status;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error;
    ssize_t n;
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    started = WIFEXITED(status) && WEXITSTATUS(status) == 0 && n == 0; // the exec closed the pipe
  }
  ::close(report[0]);
  return started;
}

} // namespace pixlib
