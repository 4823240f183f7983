// FLTK helpers and widgets.
#pragma once

namespace pixlib {

/// Moves an Fl_Window (passed as void*) to the centre of the main screen's
/// work area, keeping its size. The work area's origin is not added.
void flCenter(void *window);

} // namespace pixlib
