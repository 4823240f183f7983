// X11 side of the fatal error box: an FLTK alert when a display can be
// opened, standard error otherwise. Only FLTK/X11 code lives here.
#include "threads/threads.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

} // namespace

void processPipe::ErrorExit(const char *label) {
  int code = errno;
  std::string message = std::string(label ? label : "") + " failed with error " + std::to_string(code) + ": " +
                        std::strerror(code);
  if (displayAvailable()) {
    fl_message_title("Error");
    fl_alert("%s", message.c_str());
  } else {
    std::fprintf(stderr, "Error: %s\n", message.c_str());
  }
  // Ends at once like the system's process exit: no exit handlers or static
  // destructors run while other threads may still use them.
  std::fflush(nullptr);
  std::_Exit(1);
}

} // namespace pixlib
