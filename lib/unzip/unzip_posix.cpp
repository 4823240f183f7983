// POSIX side of the zip reader: descriptors, file times, folders.
// Only generic Linux/UNIX code lives here.
#include "unzip_platform.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixlib::detail {

namespace {

// Entry names and callers' targets may use either separator; the system only
// knows `/`.
std::string systemPath(std::string path) {
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

timespec toTimespec(FILETIME t) {
  if (t == 0)
    return {0, UTIME_OMIT};
  constexpr std::int64_t kFileTimeOfUnixEpoch = 116444736000000000;
  const std::int64_t units = static_cast<std::int64_t>(t) - kFileTimeOfUnixEpoch;
  std::int64_t seconds = units / 10000000;
  std::int64_t rest = units % 10000000;
  if (rest < 0) {
    rest += 10000000;
    --seconds;
  }
  return {static_cast<time_t>(seconds), static_cast<long>(rest * 100)};
}

// Reads until `size` bytes have come, the end is reached or an error other
// than an interruption occurs; `readSome(to, n, done)` makes one system call.
template <class ReadSome>
bool readFully(void *data, std::size_t size, std::size_t *got, ReadSome readSome) {
  *got = 0;
  while (*got < size) {
    const ssize_t n = readSome(static_cast<char *>(data) + *got, std::min<std::size_t>(size - *got, SSIZE_MAX), *got);
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      return false;
    if (n == 0)
      break;
    *got += static_cast<std::size_t>(n);
  }
  return true;
}

} // namespace

bool fileOpenRead(const char *name, int *fd) {
  // Opened without waiting, so that a FIFO with no writer cannot hold the
  // caller; only a regular file is an archive.
  *fd = ::open(systemPath(name).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (*fd < 0)
    return false;
  struct stat info;
  if (::fstat(*fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(*fd);
    *fd = -1;
    return false;
  }
  ::fcntl(*fd, F_SETFL, ::fcntl(*fd, F_GETFL) & ~O_NONBLOCK);
  return true;
}

namespace {

// What may be removed to make room for an extracted file: a file or a link.
// A FIFO, a device, a socket or a folder at the target is refused.
bool replaceable(const std::string &target) {
  struct stat info;
  return ::lstat(target.c_str(), &info) != 0 || S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

} // namespace

bool fileCreate(const std::string &path, bool readOnly, int *fd) {
  // An existing file is replaced, not truncated: ext4 flushes a truncated and
  // rewritten file to disk on close, which made overwriting a tree of files
  // several times slower than unzip (which replaces too). The new file is
  // made exclusively and without following links, so that nothing planted at
  // the target between the removal and the creation is ever written through.
  const std::string target = systemPath(path);
  constexpr int kAttempts = 8;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    if (!replaceable(target))
      return false;
    ::unlink(target.c_str());
    *fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, readOnly ? 0444 : 0666);
    if (*fd >= 0 || errno != EEXIST)
      return *fd >= 0;
  }
  return false;
}

void fileClose(int fd) { ::close(fd); }

bool fileTell(int fd, std::uint64_t *position) {
  const off_t at = ::lseek(fd, 0, SEEK_CUR);
  if (at < 0)
    return false;
  *position = static_cast<std::uint64_t>(at);
  return true;
}

bool fileRead(int fd, void *data, std::size_t size, std::size_t *got) {
  return readFully(data, size, got, [fd](char *to, std::size_t n, std::size_t) { return ::read(fd, to, n); });
}

bool fileSize(int fd, std::uint64_t *size) {
  struct stat info;
  if (::fstat(fd, &info) != 0)
    return false;
  *size = static_cast<std::uint64_t>(info.st_size);
  return true;
}

bool fileReadAt(int fd, std::uint64_t offset, void *data, std::size_t size, std::size_t *got) {
  return readFully(data, size, got, [fd, offset](char *to, std::size_t n, std::size_t done) {
    return ::pread(fd, to, n, static_cast<off_t>(offset + done));
  });
}

bool fileWrite(int fd, const void *data, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::write(fd, static_cast<const char *>(data) + done, size - done);
    if (n < 0 && errno == EINTR)
      continue;
    if (n <= 0)
      return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

void fileSetTimes(int fd, FILETIME access, FILETIME modify) {
  const timespec times[2] = {toTimespec(access), toTimespec(modify)};
  ::futimens(fd, times);
}

bool pathExists(const std::string &path) {
  struct stat info;
  return ::stat(systemPath(path).c_str(), &info) == 0;
}

void makeDirectory(const std::string &path) { ::mkdir(systemPath(path).c_str(), 0777); }

std::string currentDirectory() {
  char buffer[PATH_MAX];
  return ::getcwd(buffer, sizeof buffer) != nullptr ? std::string(buffer) : std::string();
}

bool isAbsolutePath(const std::string &path) {
  // A drive letter means nothing here: "C:/x" is a folder named "C:" below
  // the base folder, never a way out of it.
  return !path.empty() && (path[0] == '/' || path[0] == '\\');
}

} // namespace pixlib::detail
