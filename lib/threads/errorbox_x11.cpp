// X11 side of the fatal error box: an FLTK alert when a display can be
// opened, standard error otherwise. FLTK/X11 code, with Linux's thread ids.
#include "threads/threads.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace pixlib {

namespace {

// FLTK ends the process on its own terms when it cannot open the display,
// so the display is tried first.
bool displayAvailable() {
  if (fl_display)
    return true;
  Display *d = XOpenDisplay(nullptr);
  if (!d)
    return false;
  XCloseDisplay(d);
  return true;
}

// FLTK's event loop runs on the process's first thread.
bool onMainThread() { return ::syscall(SYS_gettid) == ::getpid(); }

// Ends at once like the system's process exit: no exit handlers or static
// destructors run while other threads may still use them.
[[noreturn]] void endProcess() {
  std::fflush(nullptr);
  std::_Exit(1);
}

std::atomic<bool> alertShown{false};

void alertAndEnd(void *message) {
  alertShown = true;
  fl_message_title("Error");
  fl_alert("%s", static_cast<std::string *>(message)->c_str());
  endProcess();
}

} // namespace

void processPipe::ErrorExit(const char *label) {
  int code = errno;
  std::string message = std::string(label ? label : "") + " failed with error " + std::to_string(code) + ": " +
                        std::strerror(code);
  if (onMainThread()) {
    if (displayAvailable())
      alertAndEnd(&message);
    std::fprintf(stderr, "Error: %s\n", message.c_str());
    endProcess();
  }
  // A worker never calls FLTK itself: it tells standard error, and hands
  // the alert to the event loop, which ends the process once it is closed.
  // When no event loop takes it up, the process ends without it.
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  constexpr auto kLoopAnswers = std::chrono::seconds(5);
  if (Fl::awake(alertAndEnd, new std::string(message)) == 0) {
    for (auto until = std::chrono::steady_clock::now() + kLoopAnswers;
         !alertShown && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (alertShown)
      std::this_thread::sleep_for(std::chrono::seconds(1)); // the alert ends the process
  }
  endProcess();
}

} // namespace pixlib
