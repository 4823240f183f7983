// Window placement, styles, focus, the mouse cursor and the process priority.
//
// Each window function comes for the native window (an X11 window id) and
// for an FLTK window passed as void* (an Fl_Window*), whose native window is
// flxid(window); both do the same to that window. A null window, an FLTK
// window that is not shown and a window id that names no window are left
// alone: nothing happens and nothing is reported. Changes are made through
// the window manager's EWMH and Motif hints, so how they look is up to the
// window manager; without one, the states and hints only sit in the window's
// properties.
#pragma once

#include "win/taskbar.h" // NativeWindow

#include <vector>

namespace pixlib {

/// The native window of an FLTK window (an Fl_Window*), or 0 when it has
/// none: not shown yet, hidden, or a null pointer.
NativeWindow flxid(void *window);

/// Keeps the window above others (_NET_WM_STATE_ABOVE) and shows it when it
/// is neither on screen nor iconified.
void AppAllwaysOnTop(NativeWindow window);
void AppAllwaysOnTop(void *window);

/// Maximises the window (_NET_WM_STATE_MAXIMIZED_VERT and _HORZ). A window
/// that is not on screen appears maximised when it is shown.
void AppMax(NativeWindow window);
void AppMax(void *window);

/// Removes the title bar and frame (Motif decorations 0), keeps the window
/// above others and shows it as AppAllwaysOnTop does. Its size is left as it
/// is.
void AppAllwaysOnTopNoTitle(NativeWindow window);
void AppAllwaysOnTopNoTitle(void *window);

/// Removes the title bar and frame, lets other windows cover it again and
/// shows it. Its size is left as it is.
void AppNormNoTitle(NativeWindow window);
void AppNormNoTitle(void *window);

/// Lets other windows cover the window again and hides it (withdraws it from
/// the desktop); its decorations are unchanged.
void AppNormNoTitleh(NativeWindow window);

/// Lets other windows cover the window again and shows it; its decorations
/// are unchanged.
void AppNormNoTitles(NativeWindow window);

/// The window's opacity, `percent` from 0 (invisible, still there) to 100
/// (opaque), set as _NET_WM_WINDOW_OPACITY for the compositor. The percentage
/// becomes an alpha byte as the Windows original computes it: percent x 2.55
/// in double precision, rounded to float, truncated toward zero, low 8 bits
/// (100 gives 255, 50 gives 127, 40 gives 102). The 32-bit opacity is that
/// byte times 0x01010101, the usual scaling of an alpha byte to a cardinal,
/// so 255 is 0xFFFFFFFF (opaque) and 0 is 0. A percentage too large or too
/// small for a 32-bit integer (or NaN) counts as 0.
void transparency(NativeWindow window, float percent);
void transparency(void *window, float percent);

/// Values in a saved style (see getWindowSt).
inline constexpr long kDecorationsByWindowManager = -1;
inline constexpr long kStyleAbove = 1;
inline constexpr long kStyleMaximizedVert = 2;
inline constexpr long kStyleMaximizedHorz = 4;

/// The window's style as two values that setWindowSt restores:
/// [0] the Motif decorations the window asks for (0 is no title bar and no
///     frame), or kDecorationsByWindowManager when it leaves them to the
///     window manager (no decoration hint: the usual frame);
/// [1] the window-manager states these helpers change, as the sum of
///     kStyleAbove, kStyleMaximizedVert and kStyleMaximizedHorz, read from
///     the window's _NET_WM_STATE.
/// A window that does not exist gives {0, 0}. The window manager applies
/// requested changes a moment after the calls above return, so a style read
/// at once may not show them yet.
std::vector<long> getWindowSt(NativeWindow window);
std::vector<long> getWindowSt(void *window);

/// The first value of getWindowSt: the window's decorations.
long gwl(NativeWindow window);

/// Gives the window the decorations and states of a style from getWindowSt.
/// The vector is taken by value; one with fewer than two values changes
/// nothing.
void setWindowSt(NativeWindow window, std::vector<long> style);
void setWindowSt(void *window, std::vector<long> style);

/// Gives the keyboard focus to the window when it is on screen, and asks the
/// window manager that manages it to make it the active window
/// (_NET_ACTIVE_WINDOW).
void setFocus(NativeWindow window);

/// Sets the mouse cursor of the window that has the focus (the window
/// manager's active window, else the X input focus, else the top-level
/// window under the pointer): index 0 hides the cursor over it (an empty
/// cursor), index 1 gives it the standard arrow. Other indices do nothing.
/// The cursors belong to an X connection that the first call opens and the
/// process keeps.
void showCursor(int index);

/// Raises the priority of every thread of the process: index 1 ("high") to
/// nice -10, index 0 ("realtime") to the strongest nice value the process is
/// allowed, down to -20. No realtime scheduling class is used: a whole
/// interactive process running realtime could starve the system. A raise the
/// system refuses changes nothing; other indices do nothing. Nothing is
/// reported.
void setPriorityClass(int index);

} // namespace pixlib
