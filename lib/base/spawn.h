// Starting helper programs that run on their own, outside the caller's life.
#pragma once

#include <string>
#include <vector>

namespace pixlib {

/// Starts `argv[0]` (searched in PATH) with the other elements as its
/// arguments, without a shell, in a session of its own, with standard
/// input from /dev/null and no descriptor of ours beyond the standard
/// streams, and returns once it has started. It runs as a grandchild whom
/// the system reaps, so no process of ours waits for it and none is left a
/// zombie. Returns false when the program could not be started.
bool startDetached(const std::vector<std::string> &argv);

} // namespace pixlib
