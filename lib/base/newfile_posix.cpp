// POSIX side of new files: open with O_EXCL and O_NOFOLLOW. Only generic
// UNIX code lives here.
#include "base/newfile.h"

#include <cerrno>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace pixlib {

std::string createNewFile(const std::string &stem, const std::string &suffix) {
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = stem + std::to_string(random() % 1000000) + suffix;
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST)
      return {};
  }
  errno = EEXIST;
  return {};
}

} // namespace pixlib
