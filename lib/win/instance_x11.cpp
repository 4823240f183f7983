// Passing a text to the running instance on X11: a window found by its title,
// a property of the sender's own window announced by a ClientMessage, picked
// up in the receiver's FLTK handlers. Only X11/FLTK code lives here.
#include "win/instance.h"

#include "x11_display.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <poll.h>
#include <thread>

namespace pixlib {
namespace {

using namespace std::chrono_literals;
using detail::OwnDisplay;

// Names the announcement, the property and its type.
constexpr const char *kCopyDataName = "_PIXLIB_COPYDATA";
// data.l[0] stays 0: FLTK takes any ClientMessage whose l[0] is the
// WM_DELETE_WINDOW atom for a close request.
constexpr int kSenderSlot = 1;
constexpr int kLengthSlot = 2;
// Well within any server's request size, so no extension is needed.
constexpr std::size_t kChunkBytes = 64 * 1024;
constexpr auto kTakeLimit = 5s;
constexpr auto kAfterTaken = 800ms;

// In a system handler FLTK has not pointed fl_xevent at the event yet (it
// does so later, in fl_handle), so a handler of ours, kept ahead of the
// program's, does it first. FLTK puts a newly added system handler in front,
// so ours is put back in front before every round of events.
int pointFlXeventAt(void *event, void *) {
  fl_xevent = static_cast<const XEvent *>(event);
  return 0;
}

void keepAheadOfProgramHandlers(void *) {
  Fl::remove_system_handler(pointFlXeventAt);
  Fl::add_system_handler(pointFlXeventAt, nullptr);
}

// Installed with the program, so that even the first event a program's
// handler sees is the one fl_xevent points at.
[[maybe_unused]] const bool kCheckInstalled = (Fl::add_check(keepAheadOfProgramHandlers), true);

bool announcesText(const XEvent &event) {
  if (event.type != ClientMessage || event.xclient.format != 32 || event.xclient.message_type == None ||
      !event.xclient.display)
    return false;
  // Only looked up: an atom nobody has made was never sent.
  return event.xclient.message_type == XInternAtom(event.xclient.display, kCopyDataName, True);
}

// A window without a name property has no title, not an empty one.
std::optional<std::string> utf8Name(Display *d, Window w) {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char *data = nullptr;
  std::optional<std::string> name;
  if (XGetWindowProperty(d, w, XInternAtom(d, "_NET_WM_NAME", False), 0, 16384, False,
                         XInternAtom(d, "UTF8_STRING", False), &type, &format, &count, &after, &data) == Success &&
      data && format == 8)
    name.emplace(reinterpret_cast<const char *>(data), count);
  if (data)
    XFree(data);
  return name;
}

// WM_NAME may be Latin-1, compound text or UTF-8; Xlib converts any of them.
std::optional<std::string> legacyName(Display *d, Window w) {
  XTextProperty property{};
  std::optional<std::string> name;
  if (!XGetWMName(d, w, &property))
    return name;
  char **list = nullptr;
  int count = 0;
  if (Xutf8TextPropertyToTextList(d, &property, &list, &count) >= Success && list) {
    if (count == 1)
      name = list[0];
    XFreeStringList(list);
  }
  XFree(property.value);
  return name;
}

bool titled(Display *d, Window w, const std::string &title) {
  return utf8Name(d, w) == title || legacyName(d, w) == title;
}

// Breadth first, the top of each stack first: top-level windows (children
// of the root, or of a window manager's frames) come before the windows
// inside them.
Window windowTitled(Display *d, const std::string &title) {
  std::deque<Window> parents{DefaultRootWindow(d)};
  while (!parents.empty()) {
    Window parent = parents.front(), root, grandparent, *children = nullptr;
    parents.pop_front();
    unsigned int count = 0;
    if (!XQueryTree(d, parent, &root, &grandparent, &children, &count))
      continue; // gone meanwhile
    Window found = None;
    for (unsigned int i = count; i-- > 0 && found == None;) {
      if (titled(d, children[i], title))
        found = children[i];
      parents.push_back(children[i]);
    }
    if (children)
      XFree(children);
    if (found != None)
      return found;
  }
  return None;
}

void writeText(Display *d, Window own, Atom copyData, const std::string &text) {
  std::size_t done = 0;
  int mode = PropModeReplace; // also makes the property when the text is empty
  do {
    std::size_t n = std::min(kChunkBytes, text.size() - done);
    XChangeProperty(d, own, copyData, copyData, 8, mode, reinterpret_cast<const unsigned char *>(text.data() + done),
                    static_cast<int>(n));
    done += n;
    mode = PropModeAppend;
  } while (done < text.size());
}

bool waitUntilTaken(Display *d, Window own, Atom copyData) {
  const auto until = std::chrono::steady_clock::now() + kTakeLimit;
  for (;;) {
    while (XPending(d)) {
      XEvent event;
      XNextEvent(d, &event);
      if (event.type == PropertyNotify && event.xproperty.window == own && event.xproperty.atom == copyData &&
          event.xproperty.state == PropertyDelete)
        return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd connection{ConnectionNumber(d), POLLIN, 0};
    ::poll(&connection, 1, static_cast<int>(left.count()) + 1);
  }
}

// False when no window has the title.
bool handOver(const std::string &title, const std::string &text) {
  OwnDisplay display;
  if (!display)
    return false;
  Display *d = display.get();
  Window target = windowTitled(d, title);
  if (target == None)
    return false;
  // The text sits on a window of ours, not on the target: senders at the
  // same time cannot overwrite each other's, and ours tells us when the
  // receiver has taken it.
  Atom copyData = display.atom(kCopyDataName);
  Window own = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, nullptr);
  XSelectInput(d, own, PropertyChangeMask);
  writeText(d, own, copyData, text);
  XEvent announcement{};
  announcement.xclient.type = ClientMessage;
  announcement.xclient.window = target;
  announcement.xclient.message_type = copyData;
  announcement.xclient.format = 32;
  announcement.xclient.data.l[kSenderSlot] = static_cast<long>(own);
  announcement.xclient.data.l[kLengthSlot] = static_cast<long>(text.size());
  XSendEvent(d, target, False, NoEventMask, &announcement);
  waitUntilTaken(d, own, copyData);
  XDestroyWindow(d, own);
  return true;
}

} // namespace

bool singleInstance(std::string title, std::string message) {
  if (!handOver(title, message))
    return false;
  std::this_thread::sleep_for(kAfterTaken);
  return true;
}

unsigned fl_msgmessage() {
  if (!fl_xevent)
    return 0;
  return announcesText(*fl_xevent) ? kCopyDataMessage : static_cast<unsigned>(fl_xevent->type);
}

std::intptr_t fl_msglParam() {
  return fl_xevent && announcesText(*fl_xevent) ? reinterpret_cast<std::intptr_t>(fl_xevent) : 0;
}

std::string cpdataread(void *lParam) {
  std::string text;
  const auto *event = static_cast<const XEvent *>(lParam);
  if (!event || !announcesText(*event))
    return text;
  const auto sender = static_cast<Window>(event->xclient.data.l[kSenderSlot]);
  // A connection of our own: the sender may have gone, and the error for its
  // window must not reach the program's connection.
  OwnDisplay display;
  if (!display)
    return text;
  Display *d = display.get();
  Atom copyData = display.atom(kCopyDataName);
  constexpr long kChunkLongs = kChunkBytes / 4; // offsets count 32-bit units
  for (long offset = 0;; offset += kChunkLongs) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    if (XGetWindowProperty(d, sender, copyData, offset, kChunkLongs, False, copyData, &type, &format, &count, &after,
                           &data) != Success)
      break;
    const bool ours = type == copyData && format == 8;
    if (ours && data)
      text.append(reinterpret_cast<const char *>(data), count);
    if (data)
      XFree(data);
    if (!ours || after == 0)
      break;
  }
  // Deleting it is what lets the sender go on.
  XDeleteProperty(d, sender, copyData);
  // A text cut short (or grown) on the way is not the one that was sent. The
  // length travels in 32 bits.
  const auto announced = static_cast<std::uint32_t>(event->xclient.data.l[kLengthSlot]);
  if (static_cast<std::uint32_t>(text.size()) != announced)
    text.clear();
  return text;
}

} // namespace pixlib
