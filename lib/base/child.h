// Starting hidden children, reaping them and reading their pipe: what the
// process helpers build on. Only generic UNIX code is declared here.
#pragma once

#include <csignal>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace pixlib::detail {

/// The file to run for `program`: a name holding a slash as it is, otherwise
/// the first executable file of that name in the running program's folder
/// (when `besideExecutableFirst`), then in the PATH folders (an empty entry
/// is the current folder; no PATH means /bin:/usr/bin). Empty when there is
/// none.
std::string findProgram(const std::string &program, bool besideExecutableFirst);

/// Values of spawnInSession's `outFd` that name no descriptor of the caller.
inline constexpr int kNullOutput = -1;
inline constexpr int kInheritOutput = -2;

/// Starts `file` with the arguments `argv` (argv[0] included) in a session
/// of its own, with standard input from the null device, standard output
/// and error both on `outFd` (see the constants above), and no other
/// descriptor. Returns the child's
/// id, or -1 with the error number in `error`.
pid_t spawnInSession(const std::string &file, const std::vector<std::string> &argv, int outFd, int &error);

/// Reaps `pid` once it has ended: at once when it has already ended,
/// otherwise by the process's one reaper thread. Only when that thread
/// cannot watch it (no pidfd, no thread) does this wait for it here.
void reapWhenDone(pid_t pid);

/// Reaps `pid`, whose output has just ended: such a child is normally in
/// the middle of exiting, so it is given a few milliseconds to finish and
/// reaped here; one that is still running after them goes to reapWhenDone.
void reapAfterOutput(pid_t pid);

/// Reads `fd` to its end (or to a failed read) in reads of at most 32768
/// bytes, hands a copy of each to `onChunk` (when set) before the next read,
/// and returns all of it when `keep` is true (nothing otherwise).
std::string readChunks(int fd, const std::function<void(std::string)> &onChunk, bool keep);

/// Every signal a process may catch: those a child starts with at default.
void allCatchableSignals(sigset_t &set);

} // namespace pixlib::detail
