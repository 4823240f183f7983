/*
 * Centres a window on the screen's work area, keeping its size.
 */
#include "fl/fl.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

namespace pixlib {

void flCenter(void *window) {
  auto *w = static_cast<Fl_Window *>(window);
  w->resize(Fl::w() / 2 - w->w() / 2, Fl::h() / 2 - w->h() / 2, w->w(), w->h());
}

} // namespace pixlib
