// Child processes with captured output, threads started from a function, and
// a process-wide registry of numbered locks and thread slots.
//
// Command lines are single texts split into arguments by the Windows quoting
// rules (see splitCommandLine), so the same command texts work everywhere.
#pragma once

#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <functional>
#include <string>
#include <vector>

namespace pixlib {

// ---- Command lines -------------------------------------------------------

/// Splits `command` into arguments the way the Windows C run-time does. The
/// first word is the program: double quotes only group there. In later words
/// blanks and tabs separate unless quoted; 2n backslashes before a quote give
/// n backslashes and the quote groups, 2n+1 give n backslashes and a literal
/// quote; "" inside a quoted part is a literal quote; other backslashes are
/// literal. Never fails; a blank text gives no arguments.
std::vector<std::string> splitCommandLine(const std::string &command);

/// `argument` written so that splitCommandLine reads it back as exactly one
/// argument (not the program word) equal to it: unchanged when it is
/// non-empty and holds no blank, tab, line break or quote, otherwise quoted
/// with the backslashes before each quote and at the end doubled.
std::string quoteArgument(const std::string &argument);

/// `argument` written to stand between a pair of double quotes of a command
/// line and be read back as exactly itself: a double quote, and backslashes
/// before one or at the end, are escaped.
std::string escapeInQuotes(const std::string &argument);

// ---- Child processes -----------------------------------------------------

/// Runs `command` hidden, in a session of its own, with standard input from
/// the null device, standard output and error joined in one pipe, and no
/// other descriptor of this process. Each
/// read of the pipe (at most 32768 bytes, any byte values) goes to `onChunk`
/// as it arrives; when every writer of the pipe has closed it (the child and
/// whatever inherited it), `onEnd` gets all of it once; without `onEnd`
/// nothing is kept. Either callback may be empty; both run on the calling
/// thread; their exceptions pass through.
/// The program (first word) is looked for in the executable's folder, then
/// in PATH; a name holding a slash is taken as it is. The command's bytes
/// reach the system unchanged (file names are bytes here, not always UTF-8).
/// Nothing is started and neither callback runs when the command holds a
/// zero byte, is blank, names no program that can be run, or the pipe cannot
/// be made. The child itself is not waited for: once its output has ended it
/// is reaped here if it is exiting (within a few milliseconds), otherwise in
/// the background, so it never lingers as a zombie.
void AppRunStdout(std::string command, std::function<void(std::string)> onChunk,
                  std::function<void(std::string)> onEnd);

/// How a child run by AppRunStdoutStatus ended.
struct ChildStatus {
  int startError = 0; ///< why nothing was started (an errno value), or 0
  int exitCode = -1;  ///< the code it exited with; -1 when a signal ended it or it never ran
  int signal = 0;     ///< the signal that ended it, or 0
  bool started() const { return startError == 0; }
  bool succeeded() const { return started() && exitCode == 0; }
};

/// Lets one thread stop the children that another runs through
/// AppRunStdoutStatus: once stop() is called, the running child and its
/// process group get SIGTERM, and no later child is started.
class ChildStop {
public:
  void stop();
  bool stopped();

private:
  friend ChildStatus AppRunStdoutStatus(std::string, std::function<void(std::string)>,
                                        std::function<void(std::string)>, ChildStop *);
  boost::mutex mutex_;
  long running_ = 0; // process id of the child being run, 0 when none
  bool stopped_ = false;
};

/// AppRunStdout that also waits for the child to end, and tells how it
/// ended: the exit status is the truth about the child's work. `onEnd` runs
/// after the wait. When nothing could be started the result says why
/// (EINVAL for a zero byte or a blank command, ENOENT for a missing program,
/// ECANCELED when `stop` was already used) and no callback runs.
ChildStatus AppRunStdoutStatus(std::string command, std::function<void(std::string)> onChunk,
                               std::function<void(std::string)> onEnd, ChildStop *stop = nullptr);

/// The file that a command starting with `program` runs, searched as
/// AppRunStdout searches; empty when there is none.
std::string AppFindProgram(const std::string &program);

/// Runs `command` hidden (standard streams on the null device, own session)
/// and waits for it. Returns its exit code, 128 + the signal number when a
/// signal ended it, or the error number of a failed start (ENOENT for a
/// missing program) or of a failed wait; the two cannot be told apart.
int AppRunWaitHidden(std::string command);

/// Runs `command` through /bin/sh and returns everything it wrote to its
/// standard output (standard error is not captured); "ERROR" when the shell
/// cannot be started.
std::string exec(const char *command);

/// Asks pkexec to run `program` with `parameters` (split like a command line)
/// as the administrator, then ends this process through the normal exit with
/// code 0, whatever became of the request. Does not return.
[[noreturn]] void startRunAsAdmin(std::string program, std::string parameters);

/// A child process whose output is read back through a pipe, set up by its
/// owner field by field. Unlike AppRunStdout, both callbacks are required
/// (an empty one raises std::bad_function_call when it would be called), and
/// any system failure is fatal: see ErrorExit.
struct processPipe {
  int stdinWr = -1;   ///< write end of a pipe the owner made; used by WriteToPipe only
  int stdoutRd = -1;  ///< read end of the output pipe; made by run, left open for the owner to close
  int stdoutWr = -1;  ///< write end of the output pipe; made by run, closed once the child has it
  int inputFile = -1; ///< what WriteToPipe copies into stdinWr
  std::function<void(std::string)> onChunk;
  std::function<void(std::string)> onEnd;
  std::string command; ///< UTF-8 command line, read up to its first zero byte

  /// Makes the output pipe, starts the child, and reads to the end: onChunk
  /// per chunk, then onEnd with everything. Returns after onEnd.
  void run();
  /// Starts the child on the pipe run made; a failed start ends the process
  /// through ErrorExit("CreateProcess").
  void CreateChildProcess();
  /// The read loop of run and the two callbacks.
  void ReadFromPipe();
  /// Copies everything readable from inputFile into stdinWr, then closes
  /// stdinWr (and sets it to -1). The child's own standard input stays the
  /// null device.
  void WriteToPipe();
  /// Shows `label` and the text of the last system error in an alert
  /// captioned "Error" (on standard error when there is no display), then
  /// ends the process at once with exit code 1. Called off the main thread,
  /// it writes to standard error and hands the alert to FLTK's event loop
  /// (the process ends when the alert is closed); when no loop shows it
  /// within five seconds, the process ends without it. The alert comes with
  /// the pixamp::threads_alert target: a program that does not link it gets
  /// standard error only, and no toolkit.
  [[noreturn]] static void ErrorExit(const char *label);
};

// ---- Threads and the lock registry ---------------------------------------

/// The ten process-wide mutexes, addressed by their slot number 0 to 9.
extern std::vector<boost::mutex> mtx;
/// The ten process-wide thread slots 0 to 9, initially empty.
extern std::vector<boost::thread> thr;

/// Runs a copy of `fn` on a new detached thread and returns at once. Raises
/// boost::thread_resource_error (or std::bad_alloc) when no thread can start.
void threadDetach(std::function<void()> fn);

/// Runs a copy of `fn` on a new thread and returns once it has ended. Raises
/// like threadDetach.
void threadJoin(std::function<void()> fn);

/// Runs a copy of `fn` on a new thread kept in slot `index`; a thread already
/// there keeps running, released without a wait. Raises like threadDetach,
/// leaving the slot as it was. An index outside 0-9 does nothing.
void threadf(int index, std::function<void()> fn);

/// Waits for the thread in slot `index` and empties the slot; an empty slot
/// or an index outside 0-9 returns at once. Raises
/// boost::thread_resource_error when called from that very thread.
void threadjoin(int index);

/// Locks mutex slot `index`, waiting as needed; an index outside 0-9 does
/// nothing. Raises boost::thread_resource_error when the system cannot wait.
void mtxlock(int index);
/// Unlocks mutex slot `index`, which the calling thread holds.
void mtxunlock(int index);
/// Locks the boost::mutex at `m`; a null address returns at once.
void mtxlock(void *m);
/// Unlocks the boost::mutex at `m`; a null address returns at once.
void mtxunlock(void *m);

/// Suspends the calling thread for `milliseconds`; 0 or less does not wait.
void sleep(int milliseconds);

// The tones come with the pixamp::threads_tone target, which brings the
// sound library.

/// Sounds 2000 Hz for 100 ms on a detached thread and returns at once.
void beep();

/// Sounds frequency×0.5 Hz for duration×0.8 ms, then frequency×2 Hz for
/// duration×1.5 ms (products truncated), and returns when both have ended.
void soundbeep(int frequency, int duration);

namespace detail {
/// Plays one tone on the sound device and returns when it has ended; without
/// a usable device it waits the tone's length instead.
void playTone(int frequency, int milliseconds);
/// The function beep and soundbeep play their tones with; returns the one it
/// replaces. Lets tests watch the tones instead of hearing them.
using TonePlayer = void (*)(int frequency, int milliseconds);
TonePlayer setTonePlayer(TonePlayer player);
} // namespace detail

} // namespace pixlib
