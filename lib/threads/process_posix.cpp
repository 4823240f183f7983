// POSIX side of running commands: pipe2, posix_spawn, waitpid, popen and
// pkexec. Only generic UNIX code lives here.
#include "threads/threads.h"

#include "threads/child_posix.h"
#include "threads/spawn.h"

#include <cerrno>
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

} // namespace

void AppRunStdout(std::string command, std::function<void(std::string)> onChunk,
                  std::function<void(std::string)> onEnd) {
  if (!detail::isCommandText(command))
    return;
  std::vector<std::string> argv = splitCommandLine(command);
  if (argv.empty())
    return;
  std::string file = detail::findProgram(argv[0], true);
  if (file.empty())
    return;

  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0)
    return;
  int error = 0;
  pid_t pid = detail::spawnInSession(file, argv, fds[1], error);
  // From here only the child, and whatever it passes the pipe on to, holds
  // the write end, so the read loop ends when the last of them has closed it.
  ::close(fds[1]);
  std::string whole;
  {
    ChildOutput output{fds[0], pid};
    if (pid < 0)
      return;
    whole = detail::readChunks(output.fd, onChunk);
  }
  if (onEnd)
    onEnd(std::move(whole)); // nothing here needs it any more
}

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
      return 0;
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
