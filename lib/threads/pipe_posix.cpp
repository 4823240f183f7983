// POSIX side of the piped child process object: descriptors for its handles.
// Only generic UNIX code lives here.
#include "threads/threads.h"

#include "base/child.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace pixlib {

void processPipe::run() {
  int fds[2];
  // Close-on-exec keeps both ends out of other children; the child gets the
  // write end through its own standard output and error.
  if (::pipe2(fds, O_CLOEXEC) != 0)
    ErrorExit("StdoutRd CreatePipe");
  stdoutRd = fds[0];
  stdoutWr = fds[1];
  CreateChildProcess();
  ReadFromPipe();
}

void processPipe::CreateChildProcess() {
  // The system reads a command line up to its first zero byte.
  std::vector<std::string> argv = splitCommandLine(command.c_str());
  int error = ENOENT;
  pid_t pid = argv.empty() ? -1 : detail::spawnInSession(detail::findProgram(argv[0], true), argv, stdoutWr, error);
  if (pid < 0) {
    errno = error;
    ErrorExit("CreateProcess");
  }
  ::close(stdoutWr);
  stdoutWr = -1;
  // The object keeps no process id, so the reaper takes the child at once.
  detail::reapWhenDone(pid);
}

void processPipe::ReadFromPipe() {
  // Called even when empty, so that a missing handler raises at the first
  // chunk as the owner was promised.
  onEnd(detail::readChunks(stdoutRd, [this](std::string chunk) { onChunk(std::move(chunk)); }, true));
}

void processPipe::WriteToPipe() {
  char buffer[32768];
  for (;;) {
    ssize_t n = ::read(inputFile, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      break;
    // A pipe may take less than asked; the rest is written after it.
    ssize_t done = 0;
    while (done < n) {
      ssize_t w = ::write(stdinWr, buffer + done, static_cast<std::size_t>(n - done));
      if (w < 0 && errno == EINTR)
        continue;
      if (w <= 0)
        break;
      done += w;
    }
    if (done < n)
      break;
  }
  int fd = stdinWr;
  stdinWr = -1;
  if (::close(fd) != 0)
    ErrorExit("StdInWr CloseHandle");
}

} // namespace pixlib
