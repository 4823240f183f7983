// POSIX side of hidden children: program search, posix_spawn, reaping and
// the pipe's read loop. Only UNIX code lives here, with Linux's pidfd (5.3;
// without it a child nobody waits for is waited for on the caller's thread)
// and glibc 2.34's posix_spawn_file_actions_addclosefrom_np.
#include "base/child.h"

#include "base/exe.h"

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
#include <mutex>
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

void allCatchableSignals(sigset_t &set) {
  sigfillset(&set);
  sigdelset(&set, SIGKILL);
  sigdelset(&set, SIGSTOP);
}

std::string findProgram(const std::string &program, bool besideExecutableFirst) {
  if (program.empty())
    return {};
  if (program.find('/') != std::string::npos)
    return program;

  std::vector<std::string> folders;
  std::string self = besideExecutableFirst ? AppFullPath() : std::string();
  if (!self.empty())
    folders.push_back(self.substr(0, self.rfind('/')));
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
  // Default dispositions too: a signal this process ignores (SIGPIPE, once a
  // GTK chooser has run) would otherwise stay ignored in the child and in
  // everything it starts.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  allCatchableSignals(all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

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

namespace {

// The one thread of the process that waits for the children nobody else
// waits for: it polls their pidfds, and a pipe that tells it of new ones.
// Made on first need and never ended; it holds nothing the exit needs.
class Reaper {
public:
  static Reaper &instance() {
    static Reaper *reaper = new Reaper; // outlives every static destructor
    return *reaper;
  }

  // False when the child cannot be watched (no pidfd, no thread).
  bool adopt(pid_t pid) {
    if (wake_[0] < 0)
      return false; // it could never be told of this child
    int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0)
      return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) {
      try {
        std::thread([this] { run(); }).detach();
        started_ = true;
      } catch (const std::system_error &) {
        ::close(fd);
        return false;
      }
    }
    children_.push_back({fd, pid});
    char wake = 1;
    [[maybe_unused]] ssize_t n = ::write(wake_[1], &wake, 1); // a full pipe already wakes it
    return true;
  }

private:
  Reaper() {
    if (::pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0)
      wake_[0] = wake_[1] = -1;
  }

  void run() {
    std::vector<pollfd> watched;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        watched.assign(1, pollfd{wake_[0], POLLIN, 0});
        for (const auto &child : children_)
          watched.push_back({child.first, POLLIN, 0});
      }
      if (::poll(watched.data(), watched.size(), -1) < 0)
        continue;
      char drain[64];
      while (::read(wake_[0], drain, sizeof drain) > 0) {
      }
      std::lock_guard<std::mutex> lock(mutex_);
      for (auto it = children_.begin(); it != children_.end();) {
        int status;
        if (::waitpid(it->second, &status, WNOHANG) != 0) {
          ::close(it->first);
          it = children_.erase(it);
        } else {
          ++it;
        }
      }
    }
  }

  std::mutex mutex_;
  std::vector<std::pair<int, pid_t>> children_; // pidfd, process id
  int wake_[2];
  bool started_ = false;
};

} // namespace

void reapWhenDone(pid_t pid) {
  int status;
  if (::waitpid(pid, &status, WNOHANG) != 0)
    return; // reaped now, or not ours to reap any more
  if (Reaper::instance().adopt(pid))
    return;
  // Nobody can watch it: waiting here is slower for the caller, but a
  // child is never left a zombie.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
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

std::string readChunks(int fd, const std::function<void(std::string)> &onChunk, bool keep) {
  std::string whole;
  char buffer[32768];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    if (keep)
      whole.append(buffer, static_cast<std::size_t>(n));
    if (onChunk)
      onChunk(std::string(buffer, static_cast<std::size_t>(n)));
  }
  return whole;
}

} // namespace pixlib::detail
