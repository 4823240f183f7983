// POSIX side of detached starts: a child in its own session, reaped in the
// background. Only generic UNIX code lives here.
#include "threads/spawn.h"

#include "threads/child_posix.h"

namespace pixlib {

bool startDetached(const std::vector<std::string> &argv) {
  if (argv.empty())
    return false;
  int error = 0;
  pid_t pid = detail::spawnInSession(detail::findProgram(argv[0], false), argv, detail::kInheritOutput, error);
  if (pid < 0)
    return false;
  detail::reapWhenDone(pid);
  return true;
}

} // namespace pixlib
