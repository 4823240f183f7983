// Window helpers for X11 desktops: EWMH states, Motif decoration hints, the
// compositor's opacity, focus and cursors; the process priority through
// Linux's per-thread nice values. Only X11/Linux code lives here.
#include "win/window.h"

#include "x11_display.h"

#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <dirent.h>
#include <memory>
#include <mutex>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// Last: it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace pixlib {

namespace detail {
namespace {

Bool dropError(Display *, XErrorEvent *, xError *) { return False; }

} // namespace

OwnDisplay::OwnDisplay() : display_(XOpenDisplay(nullptr)) {
  if (!display_)
    return;
  // Xlib asks a display's wire-to-error converters before the process-wide
  // error handler; one that declines drops the error, for this connection
  // only. 1 to 255 covers the core errors and any extension's.
  for (int code = 1; code < 256; ++code)
    XESetWireToError(display_, code, dropError);
}

OwnDisplay::~OwnDisplay() {
  if (display_)
    XCloseDisplay(display_);
}

} // namespace detail

namespace {

using detail::OwnDisplay;

// EWMH source indication: a request from an ordinary application.
constexpr long kFromApplication = 1;
enum StateAction : long { kRemove = 0, kAdd = 1 };

// _MOTIF_WM_HINTS holds flags, functions, decorations, input mode, status.
constexpr int kMotifFields = 5;
constexpr unsigned long kMotifDecorationsFlag = 1UL << 1;

struct ManagedState {
  const char *name;
  long bit;
};
constexpr ManagedState kManagedStates[] = {
    {"_NET_WM_STATE_ABOVE", kStyleAbove},
    {"_NET_WM_STATE_MAXIMIZED_VERT", kStyleMaximizedVert},
    {"_NET_WM_STATE_MAXIMIZED_HORZ", kStyleMaximizedHorz},
};

// The 32-bit items of a property; empty when it is missing, of another type
// or of another format. Xlib hands them over as sign-extended longs.
std::vector<unsigned long> cardinals(Display *d, Window w, Atom property, Atom type, long most) {
  Atom actual;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  std::vector<unsigned long> items;
  if (XGetWindowProperty(d, w, property, 0, most, False, type, &actual, &format, &count, &after, &data) == Success &&
      data && format == 32) {
    const auto *values = reinterpret_cast<const unsigned long *>(data);
    for (unsigned long i = 0; i < count; ++i)
      items.push_back(values[i] & 0xFFFFFFFFUL);
  }
  if (data)
    XFree(data);
  return items;
}

void setCardinals(Display *d, Window w, Atom property, Atom type, const std::vector<unsigned long> &items) {
  XChangeProperty(d, w, property, type, 32, PropModeReplace, reinterpret_cast<const unsigned char *>(items.data()),
                  static_cast<int>(items.size()));
}

// A window manager manages the window (ICCCM WM_STATE Normal or Iconic).
// Its states are then changed by asking the manager; otherwise they are
// written into the window's own property, which a manager reads when the
// window is mapped.
bool managed(Display *d, Window w) {
  Atom wmState = XInternAtom(d, "WM_STATE", False);
  auto state = cardinals(d, w, wmState, wmState, 1);
  return !state.empty() && state[0] != WithdrawnState;
}

void tellWindowManager(Display *d, Window root, Window w, const char *type, const std::array<long, 5> &data) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = w;
  event.xclient.message_type = XInternAtom(d, type, False);
  event.xclient.format = 32;
  std::copy(data.begin(), data.end(), event.xclient.data.l);
  XSendEvent(d, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

void changeStates(Display *d, const XWindowAttributes &a, Window w, StateAction action,
                  const std::vector<Atom> &states) {
  if (states.empty())
    return;
  if (managed(d, w)) {
    // A message names at most two states.
    for (std::size_t i = 0; i < states.size(); i += 2) {
      long second = i + 1 < states.size() ? static_cast<long>(states[i + 1]) : 0;
      tellWindowManager(d, a.root, w, "_NET_WM_STATE",
                        {action, static_cast<long>(states[i]), second, kFromApplication, 0});
    }
    return;
  }
  Atom netState = XInternAtom(d, "_NET_WM_STATE", False);
  auto current = cardinals(d, w, netState, XA_ATOM, 1024);
  for (Atom state : states) {
    auto found = std::find(current.begin(), current.end(), state);
    if (action == kAdd && found == current.end())
      current.push_back(state);
    else if (action == kRemove && found != current.end())
      current.erase(found);
  }
  setCardinals(d, w, netState, XA_ATOM, current);
}

Atom stateAtom(Display *d, long bit) {
  for (const auto &state : kManagedStates)
    if (state.bit == bit)
      return XInternAtom(d, state.name, False);
  return None;
}

long stateBits(Display *d, Window w) {
  auto current = cardinals(d, w, XInternAtom(d, "_NET_WM_STATE", False), XA_ATOM, 1024);
  long bits = 0;
  for (const auto &state : kManagedStates)
    if (std::find(current.begin(), current.end(), XInternAtom(d, state.name, False)) != current.end())
      bits |= state.bit;
  return bits;
}

void setStateBits(Display *d, const XWindowAttributes &a, Window w, long bits) {
  std::vector<Atom> added, removed;
  for (const auto &state : kManagedStates)
    (bits & state.bit ? added : removed).push_back(XInternAtom(d, state.name, False));
  changeStates(d, a, w, kAdd, added);
  changeStates(d, a, w, kRemove, removed);
}

long decorations(Display *d, Window w) {
  Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  auto hints = cardinals(d, w, motif, AnyPropertyType, kMotifFields);
  if (hints.size() < 3 || !(hints[0] & kMotifDecorationsFlag))
    return kDecorationsByWindowManager;
  return static_cast<long>(hints[2]);
}

void setDecorations(Display *d, Window w, long value) {
  Atom motif = XInternAtom(d, "_MOTIF_WM_HINTS", False);
  auto hints = cardinals(d, w, motif, AnyPropertyType, kMotifFields);
  hints.resize(kMotifFields, 0);
  if (value == kDecorationsByWindowManager) {
    hints[0] &= ~kMotifDecorationsFlag;
    hints[2] = 0;
  } else {
    hints[0] |= kMotifDecorationsFlag;
    hints[2] = static_cast<unsigned long>(value);
  }
  setCardinals(d, w, motif, motif, hints);
}

// SWP_SHOWWINDOW: a window that is neither on screen nor iconified is mapped.
void show(Display *d, const XWindowAttributes &a, Window w) {
  if (a.map_state == IsUnmapped && !managed(d, w))
    XMapWindow(d, w);
}

// A top-level window is hidden by withdrawing it (ICCCM), so that a window
// manager stops managing it instead of taking it for iconified.
void withdraw(Display *d, const XWindowAttributes &a, Window w) {
  XWithdrawWindow(d, w, XScreenNumberOfScreen(a.screen));
}

// Runs `act` on a window that exists, through a connection of our own.
template <class Act> void withWindow(NativeWindow window, Act act) {
  if (!window)
    return;
  OwnDisplay display;
  XWindowAttributes a;
  if (display && XGetWindowAttributes(display.get(), window, &a))
    act(display.get(), a, window);
}

void noTitle(NativeWindow window, StateAction above) {
  withWindow(window, [above](Display *d, const XWindowAttributes &a, Window w) {
    // Decorations first, so that a window mapped here comes up without them.
    setDecorations(d, w, 0);
    changeStates(d, a, w, above, {stateAtom(d, kStyleAbove)});
    show(d, a, w);
  });
}

// As the Windows original: the product in double precision, rounded to
// float, truncated, and its low byte. x86's truncation of a value outside
// the int range (or NaN) gives INT_MIN, whose low byte is 0.
unsigned char alphaByte(float percent) {
  float scaled = static_cast<float>(static_cast<double>(percent) * 2.55);
  if (!(scaled > -2147483648.0f && scaled < 2147483648.0f))
    return 0;
  return static_cast<unsigned char>(static_cast<int>(scaled));
}

// The window with the keyboard: the manager's active window, else the X
// input focus; when the focus follows the pointer, the top-level window
// under it.
Window foregroundWindow(Display *d) {
  Window root = DefaultRootWindow(d);
  auto active = cardinals(d, root, XInternAtom(d, "_NET_ACTIVE_WINDOW", False), XA_WINDOW, 1);
  if (!active.empty() && active[0] != None)
    return active[0];
  Window focus;
  int revert;
  XGetInputFocus(d, &focus, &revert);
  if (focus != PointerRoot)
    return focus;
  Window rootReturn, child = None;
  int x, y, wx, wy;
  unsigned int mask;
  XQueryPointer(d, root, &rootReturn, &child, &x, &y, &wx, &wy, &mask);
  return child;
}

Cursor emptyCursor(Display *d) {
  static const char noBits[1] = {0};
  Pixmap blank = XCreateBitmapFromData(d, DefaultRootWindow(d), noBits, 1, 1);
  XColor black{};
  Cursor cursor = XCreatePixmapCursor(d, blank, blank, &black, &black, 0, 0);
  XFreePixmap(d, blank);
  return cursor;
}

// A cursor stays a resource of the connection that made it, and once that
// connection is gone the server no longer reports the cursor to XFixes
// clients such as screen sharing, though a window still shows it. So the
// cursors come from one connection kept for the rest of the process (never
// closed: the server may be gone by the time the process ends), each made
// once.
struct CursorSource {
  std::mutex mutex;
  std::unique_ptr<OwnDisplay> display;
  std::array<Cursor, 2> cursors{None, None}; // hidden, arrow
};

CursorSource &cursorSource() {
  static auto *source = new CursorSource;
  return *source;
}

std::vector<pid_t> threadsOfProcess() {
  std::vector<pid_t> threads;
  if (DIR *tasks = ::opendir("/proc/self/task")) {
    while (dirent *e = ::readdir(tasks))
      if (e->d_name[0] != '.')
        threads.push_back(static_cast<pid_t>(std::atoi(e->d_name)));
    ::closedir(tasks);
  }
  return threads;
}

bool setNice(pid_t thread, int nice) { return ::setpriority(PRIO_PROCESS, static_cast<id_t>(thread), nice) == 0; }

} // namespace

NativeWindow flxid(void *window) { return window ? fl_xid(static_cast<Fl_Window *>(window)) : 0; }

void AppAllwaysOnTop(NativeWindow window) {
  withWindow(window, [](Display *d, const XWindowAttributes &a, Window w) {
    changeStates(d, a, w, kAdd, {stateAtom(d, kStyleAbove)});
    show(d, a, w);
  });
}
void AppAllwaysOnTop(void *window) { AppAllwaysOnTop(flxid(window)); }

void AppMax(NativeWindow window) {
  withWindow(window, [](Display *d, const XWindowAttributes &a, Window w) {
    changeStates(d, a, w, kAdd, {stateAtom(d, kStyleMaximizedVert), stateAtom(d, kStyleMaximizedHorz)});
  });
}
void AppMax(void *window) { AppMax(flxid(window)); }

long gwl(NativeWindow window) { return getWindowSt(window)[0]; }

void AppAllwaysOnTopNoTitle(NativeWindow window) { noTitle(window, kAdd); }
void AppAllwaysOnTopNoTitle(void *window) { AppAllwaysOnTopNoTitle(flxid(window)); }

void AppNormNoTitle(NativeWindow window) { noTitle(window, kRemove); }
void AppNormNoTitle(void *window) { AppNormNoTitle(flxid(window)); }

void AppNormNoTitleh(NativeWindow window) {
  withWindow(window, [](Display *d, const XWindowAttributes &a, Window w) {
    changeStates(d, a, w, kRemove, {stateAtom(d, kStyleAbove)});
    withdraw(d, a, w);
  });
}

void AppNormNoTitles(NativeWindow window) {
  withWindow(window, [](Display *d, const XWindowAttributes &a, Window w) {
    changeStates(d, a, w, kRemove, {stateAtom(d, kStyleAbove)});
    show(d, a, w);
  });
}

void transparency(NativeWindow window, float percent) {
  const unsigned long opacity = alphaByte(percent) * 0x01010101UL;
  withWindow(window, [opacity](Display *d, const XWindowAttributes &, Window w) {
    setCardinals(d, w, XInternAtom(d, "_NET_WM_WINDOW_OPACITY", False), XA_CARDINAL, {opacity});
  });
}
void transparency(void *window, float percent) { transparency(flxid(window), percent); }

std::vector<long> getWindowSt(NativeWindow window) {
  std::vector<long> style{0, 0};
  withWindow(window, [&style](Display *d, const XWindowAttributes &, Window w) {
    style = {decorations(d, w), stateBits(d, w)};
  });
  return style;
}
std::vector<long> getWindowSt(void *window) { return getWindowSt(flxid(window)); }

void setWindowSt(NativeWindow window, std::vector<long> style) {
  if (style.size() < 2)
    return;
  withWindow(window, [&style](Display *d, const XWindowAttributes &a, Window w) {
    setDecorations(d, w, style[0]);
    setStateBits(d, a, w, style[1]);
  });
}
void setWindowSt(void *window, std::vector<long> style) { setWindowSt(flxid(window), std::move(style)); }

void setFocus(NativeWindow window) {
  withWindow(window, [](Display *d, const XWindowAttributes &a, Window w) {
    if (managed(d, w))
      tellWindowManager(d, a.root, w, "_NET_ACTIVE_WINDOW", {kFromApplication, CurrentTime, 0, 0, 0});
    // Only a viewable window can take the focus; asking for it otherwise is
    // an error.
    if (a.map_state == IsViewable)
      XSetInputFocus(d, w, RevertToParent, CurrentTime);
  });
}

void showCursor(int index) {
  if (index != 0 && index != 1)
    return;
  CursorSource &source = cursorSource();
  std::lock_guard<std::mutex> lock(source.mutex);
  if (!source.display || !*source.display) {
    source.display = std::make_unique<OwnDisplay>();
    source.cursors = {None, None};
  }
  Display *d = source.display->get();
  if (!d)
    return;
  Window target = foregroundWindow(d);
  if (target == None)
    return;
  Cursor &cursor = source.cursors[static_cast<std::size_t>(index)];
  if (cursor == None)
    cursor = index == 0 ? emptyCursor(d) : XCreateFontCursor(d, XC_left_ptr);
  XDefineCursor(d, target, cursor);
  XSync(d, False); // done when the call returns, as with the other helpers
}

void setPriorityClass(int index) {
  constexpr int kHighNice = -10;
  constexpr int kStrongestNice = -20;
  if (index != 0 && index != 1)
    return;
  // Linux keeps the nice value per thread; the whole process is raised by
  // giving each thread the value this one was allowed.
  const auto self = static_cast<pid_t>(::syscall(SYS_gettid));
  int chosen;
  if (index == 1) {
    chosen = kHighNice;
    if (!setNice(self, chosen))
      return;
  } else {
    // The kernel alone knows the limit (RLIMIT_NICE, CAP_SYS_NICE): each
    // value is asked for from the strongest until one is accepted, never a
    // weaker one than the thread has.
    const int current = ::getpriority(PRIO_PROCESS, static_cast<id_t>(self));
    chosen = kStrongestNice;
    while (chosen < current && !setNice(self, chosen))
      ++chosen;
    if (chosen >= current)
      return;
  }
  for (pid_t thread : threadsOfProcess())
    if (thread != self)
      setNice(thread, chosen);
}

} // namespace pixlib
