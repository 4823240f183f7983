// POSIX side of hidden children: program search, posix_spawn, reaping and
// the pipe's read loop. Only UNIX code (with Linux's pidfd) lives here.
#include "threads/child_posix.h"

#include "files/filesystem.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace pixlib::detail {

namespace {

bool isExecutableFile(const std::string &path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

} // namespace

std::string findProgram(const std::string &program, bool besideExecutableFirst) {
  if (program.empty())
    return {};
  if (program.find('/') != std::string::npos)
    return program;

  std::vector<std::string> folders;
  std::string self = besideExecutableFirst ? AppFullPath() : std::string();
  if (!self.empty())
    folders.push_back(ExtractDirectory(self, false));
  const char *path = std::getenv("PATH");
  std::string rest = path ? path : "/bin:/usr/bin"; // the C library's default
  for (std::size_t start = 0;;) {
    std::size_t colon = rest.find(':', start);
    std::string folder = rest.substr(start, colon - start);
    folders.push_back(folder.empty() ? "." : folder);
    if (colon == std::string::npos)
      break;
    start = colon + 1;
  }
  for (const std::string &folder : folders) {
    std::string candidate = folder + "/" + program;
    if (isExecutableFile(candidate))
      return candidate;
  }
  return {};
}

pid_t spawnInSession(const std::string &file, const std::vector<std::string> &argv, int outFd, int &error) {
  if (file.empty() || argv.empty()) {
    error = ENOENT;
    return -1;
  }
  std::vector<char *> args;
  for (const std::string &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  if (outFd == kNullOutput) {
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  } else if (outFd != kInheritOutput) {
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDERR_FILENO);
  }
  // Only the three standard streams go to the child: a descriptor this
  // process got without close-on-exec (from its own parent, or a library)
  // would otherwise live on in the child, and a pipe's write end among them
  // would keep someone else's reader from ever seeing its end.
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);

  // A session of its own: no controlling terminal, and signals meant for our
  // process group (a Ctrl+C in a terminal) do not reach the child.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none;
  sigemptyset(&none);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK);

  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, file.c_str(), &actions, &attr, args.data(), environ);
  posix_spawnattr_destroy(&attr);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    error = rc;
    return -1;
  }
  return pid;
}

void reapWhenDone(pid_t pid) {
  int status;
  if (::waitpid(pid, &status, WNOHANG) != 0)
    return; // reaped now, or not ours to reap any more
  try {
    std::thread([pid] {
      int st;
      while (::waitpid(pid, &st, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  } catch (const std::system_error &) {
    // No thread to spare: the child stays a zombie until this process ends,
    // which costs a process-table entry and nothing the caller can see.
  }
}

void reapAfterOutput(pid_t pid) {
  // The output ends when the child closes its descriptors on the way out,
  // a moment before it can be reaped; waiting that moment here is far
  // cheaper than starting a thread to wait.
  constexpr int kExitGraceMs = 5;
  int status;
  if (::waitpid(pid, &status, WNOHANG) != 0)
    return;
  int exited = ::syscall(SYS_pidfd_open, pid, 0);
  if (exited >= 0) {
    pollfd ready{exited, POLLIN, 0};
    bool done = ::poll(&ready, 1, kExitGraceMs) == 1;
    ::close(exited);
    if (done && ::waitpid(pid, &status, WNOHANG) != 0)
      return;
  }
  reapWhenDone(pid);
}

std::string readChunks(int fd, const std::function<void(std::string)> &onChunk) {
  std::string whole;
  char buffer[32768];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    whole.append(buffer, static_cast<std::size_t>(n));
    if (onChunk)
      onChunk(std::string(buffer, static_cast<std::size_t>(n)));
  }
  return whole;
}

} // namespace pixlib::detail
