// POSIX side of the executable's location: /proc and chdir.
// Only generic Linux/UNIX code lives here.
#include "base/exe.h"

#include <climits>
#include <unistd.h>

namespace pixlib {

std::string AppFullPath() {
  char buffer[PATH_MAX];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer);
  if (n <= 0)
    return {};
  return std::string(buffer, static_cast<std::size_t>(n));
}

void AppSetWorkingDir(const std::string &folder) {
  // Like the run-time library's change-directory call, a failure is not reported.
  [[maybe_unused]] int ignored = ::chdir(folder.c_str());
}

} // namespace pixlib
