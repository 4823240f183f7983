// ErrorExit's message in an FLTK alert captioned "Error" when a display can
// be opened. Linking this target installs it; FLTK/X11 code, with Linux's
// thread ids.
#include "fatal_alert.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace pixlib::detail {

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

std::atomic<bool> alertShown{false};

void alertAndEnd(void *message) {
  alertShown = true;
  fl_message_title("Error");
  fl_alert("%s", static_cast<std::string *>(message)->c_str());
  std::fflush(nullptr);
  std::_Exit(1);
}

void showFatalAlert(const std::string &message) {
  if (onMainThread()) {
    if (displayAvailable())
      alertAndEnd(const_cast<std::string *>(&message));
    return;
  }
  // A worker never calls FLTK itself: it tells standard error, and hands
  // the alert to the event loop, which ends the process once it is closed.
  // When no event loop takes it up, the caller ends the process without it.
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  constexpr auto kLoopAnswers = std::chrono::seconds(5);
  if (Fl::awake(alertAndEnd, new std::string(message)) == 0) {
    for (auto until = std::chrono::steady_clock::now() + kLoopAnswers;
         !alertShown && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    while (alertShown)
      std::this_thread::sleep_for(std::chrono::seconds(1)); // the alert ends the process
  }
  std::fflush(nullptr);
  std::_Exit(1);
}

// Ahead of the ordinary static initialisers, any of which may already fail.
__attribute__((constructor(1000))) void installFatalAlert() { setFatalAlert(showFatalAlert); }

} // namespace

} // namespace pixlib::detail
