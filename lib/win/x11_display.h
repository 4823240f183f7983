// The X connection the window and instance helpers work through. X11 code
// only; defined in window_x11.cpp.
#pragma once

#include <X11/Xlib.h>

namespace pixlib::detail {

/// A connection of the helpers' own to the default display, mostly opened for
/// one call, and closed (which waits for the server to carry out every
/// request) when the object goes. The windows acted on belong to any client
/// and may vanish at any moment, so the errors the server answers on this
/// connection are dropped: Xlib's handler for them would end the process.
/// A connection per call also keeps the helpers usable from any thread.
class OwnDisplay {
public:
  OwnDisplay();
  ~OwnDisplay();
  OwnDisplay(const OwnDisplay &) = delete;
  OwnDisplay &operator=(const OwnDisplay &) = delete;

  explicit operator bool() const { return display_ != nullptr; }
  Display *get() const { return display_; }
  Atom atom(const char *name) const { return XInternAtom(display_, name, False); }

private:
  Display *display_;
};

} // namespace pixlib::detail
