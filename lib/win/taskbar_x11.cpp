// X11/freedesktop side of taskbar progress: the LauncherEntry D-Bus signal
// and the XApp window properties. Only code for X11 desktops lives here.
#include "taskbar_shell.h"

#include "files/filesystem.h"
#include "files/session_bus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dbus/dbus.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace pixlib::detail {
namespace {

// Interface and object path under which signalLauncher emits its Update signal.
constexpr const char *kLauncherInterface = "com.canonical.Unity.LauncherEntry";
constexpr const char *kLauncherPath = "/com/canonical/unity/launcherentry/pixlib";

// Appends one {sv} pair to an open a{sv} dictionary: the key as a string, then `value` wrapped in
// a variant whose signature is the single type code. `value` points at the value itself, as
// dbus_message_iter_append_basic expects, so a string is passed as a pointer to its char pointer,
// as done for `key`.
void appendEntry(DBusMessageIter *dict, const char *key, int type, const void *value) {
  const char signature[2] = {static_cast<char>(type), '\0'};
  DBusMessageIter entry, variant;
  dbus_message_iter_open_container(dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
  dbus_message_iter_append_basic(&variant, type, value);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(dict, &entry);
}

// Keeps the last state and value and rebuilds both the XApp window properties and the
// LauncherEntry signal from them on every call. A state change therefore keeps the last value, and
// a value keeps an ERROR or PAUSED state. The fields have no lock of their own;
// Win7TaskbarProgress makes each call under its mutex.
class X11TaskbarShell final : public TaskbarShell {
public:
  // Either connection may be null. Atoms are looked up only when there is a display; without one
  // they stay None, and setWindowProperties returns early.
  X11TaskbarShell(DBusConnection *bus, Display *display) : bus_(bus), display_(display) {
    if (display_) {
      progressAtom_ = XInternAtom(display_, "_NET_WM_XAPP_PROGRESS", False);
      pulseAtom_ = XInternAtom(display_, "_NET_WM_XAPP_PROGRESS_PULSE", False);
    }
  }

  // The shell owns both connections and releases whichever ones connect opened.
  ~X11TaskbarShell() override {
    if (bus_) {
      dbus_connection_close(bus_);
      dbus_connection_unref(bus_);
    }
    if (display_)
      XCloseDisplay(display_);
  }

  void setState(NativeWindow window, int flags) override {
    state_ = flags;
    show(window);
  }

  void setValue(NativeWindow window, unsigned long long completed, unsigned long long total) override {
    completed_ = completed;
    total_ = total;
    // As on Windows, a value makes a hidden or busy bar an ordinary one.
    if (state_ == TBPF_NOPROGRESS || state_ == TBPF_INDETERMINATE)
      state_ = TBPF_NORMAL;
    show(window);
  }

private:
  // Fraction of the bar in [0,1]. A zero total shows an empty bar and overshoot is clamped, so 30
  // of 120 gives 0.25 and 130 of 120 gives 1.0.
  double fraction() const {
    if (total_ == 0)
      return 0.0;
    return completed_ >= total_ ? 1.0 : static_cast<double>(completed_) / static_cast<double>(total_);
  }

  void show(NativeWindow window) {
    if (!window)
      return; // like the shell with a null window: nothing to show it on
    // ERROR and PAUSED stay visible with the last fraction. Only NOPROGRESS hides the bar, and
    // INDETERMINATE sends amount 0 with the pulse instead of a fraction.
    bool visible = state_ != TBPF_NOPROGRESS;
    bool pulse = state_ == TBPF_INDETERMINATE;
    double amount = pulse ? 0.0 : fraction();
    // The window first: whoever hears the signal finds the window already
    // changed.
    setWindowProperties(window, visible && !pulse, pulse, amount);
    signalLauncher(window, visible, amount, state_ == TBPF_ERROR);
  }

  // Emits one Update signal carrying the application URI and a dictionary with progress (0 to 1),
  // progress-visible and urgent. The urgent flag is set only in the ERROR state.
  void signalLauncher(NativeWindow window, bool visible, double amount, bool urgent) {
    if (!bus_)
      return;
    DBusMessage *message = dbus_message_new_signal(kLauncherPath, kLauncherInterface, "Update");
    if (!message)
      return;
    std::string uri = "application://" + desktopId(window);
    const char *uriText = uri.c_str();
    dbus_bool_t shown = visible, attention = urgent;
    DBusMessageIter args, dict;
    dbus_message_iter_init_append(message, &args);
    dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &uriText);
    dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &dict);
    appendEntry(&dict, "progress", DBUS_TYPE_DOUBLE, &amount);
    appendEntry(&dict, "progress-visible", DBUS_TYPE_BOOLEAN, &shown);
    appendEntry(&dict, "urgent", DBUS_TYPE_BOOLEAN, &attention);
    dbus_message_iter_close_container(&args, &dict);
    // Sent without asking for a reply. The flush writes it out now rather than leaving it queued
    // on the connection.
    dbus_connection_send(bus_, message, nullptr);
    dbus_connection_flush(bus_);
    dbus_message_unref(message);
  }

  void setWindowProperties(NativeWindow window, bool showAmount, bool pulse, double amount) {
    if (!display_)
      return;
    // Per state: a counted bar sets the percentage and deletes the pulse. INDETERMINATE deletes
    // the percentage and sets the pulse to 1. NOPROGRESS deletes both.
    if (showAmount) {
      // Rounded to the nearest percent, so 0.256 gives 26. The value is held in a long because
      // Xlib takes 32-bit property items as longs.
      long percent = std::lround(amount * 100.0);
      XChangeProperty(display_, window, progressAtom_, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(&percent), 1);
    } else {
      XDeleteProperty(display_, window, progressAtom_);
    }
    if (pulse) {
      long on = 1;
      XChangeProperty(display_, window, pulseAtom_, XA_CARDINAL, 32, PropModeReplace,
                      reinterpret_cast<unsigned char *>(&on), 1);
    } else {
      XDeleteProperty(display_, window, pulseAtom_);
    }
    // Sent, not waited for: the caller may be a worker the window waits on.
    XFlush(display_);
  }

  // Docks match a window to its desktop entry by WM_CLASS, so the entry the
  // signal names follows the window's class; the program's name otherwise.
  std::string desktopId(NativeWindow window) {
    // Computed once, from the first window shown, then reused for every later window of this
    // shell.
    if (!desktopId_.empty())
      return desktopId_;
    if (display_) {
      XClassHint hint{};
      // res_name, not res_class, names the entry: a res_name of "pixamp" gives "pixamp.desktop".
      if (XGetClassHint(display_, window, &hint)) {
        if (hint.res_name && *hint.res_name)
          desktopId_ = std::string(hint.res_name) + ".desktop";
        XFree(hint.res_name);
        XFree(hint.res_class);
      }
    }
    if (desktopId_.empty())
      desktopId_ = AppName() + ".desktop";
    return desktopId_;
  }

  DBusConnection *bus_;
  Display *display_;
  Atom progressAtom_ = None;
  Atom pulseAtom_ = None;
  int state_ = TBPF_NOPROGRESS;
  unsigned long long completed_ = 0;
  unsigned long long total_ = 0;
  std::string desktopId_;
};

} // namespace

// Succeeds when either the session bus or the display opens, and the shell uses whichever it has.
// Init therefore fails only when both are missing.
std::unique_ptr<TaskbarShell> TaskbarShell::connect() {
  DBusConnection *bus = openSessionBus();
  Display *display = XOpenDisplay(nullptr);
  if (!bus && !display)
    return nullptr;
  return std::make_unique<X11TaskbarShell>(bus, display);
}

// Parses $WINDOWID as decimal: "12" gives window 12. A missing variable, or one without leading
// digits, gives 0, which show treats as no window.
NativeWindow consoleWindow() {
  const char *id = std::getenv("WINDOWID");
  return id ? std::strtoul(id, nullptr, 10) : 0;
}

} // namespace pixlib::detail
