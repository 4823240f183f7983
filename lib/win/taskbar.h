// Progress on a window's taskbar button.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace pixlib {

/// The native window the desktop helpers act on: an X11 window id here.
using NativeWindow = unsigned long;

/// Taskbar states, with the values of the Windows shell's TBPF_ flags.
enum TaskbarState : int {
  TBPF_NOPROGRESS = 0,
  TBPF_INDETERMINATE = 1,
  TBPF_NORMAL = 2,
  TBPF_ERROR = 4,
  TBPF_PAUSED = 8,
};

namespace detail {
class TaskbarShell;
}

/// Shows an indeterminate or a counted progress indicator, or none, on the
/// taskbar button of one window.
///
/// On X11 desktops it speaks both forms that docks and panels understand:
/// the `com.canonical.Unity.LauncherEntry` `Update` signal on the session bus
/// (KDE, Dash to Dock, Plank), for the desktop entry named after the window's
/// WM_CLASS ("pixamp" gives application://pixamp.desktop), and the window
/// properties `_NET_WM_XAPP_PROGRESS` / `_NET_WM_XAPP_PROGRESS_PULSE`
/// (Cinnamon). LauncherEntry has no indeterminate state; its closest faithful
/// form is a visible bar at 0 ("started, amount unknown"), while the XApp
/// pulse shows the real thing. No progress hides the bar in both.
///
/// The object keeps one session-bus connection and one X connection of its
/// own for its life, and may be used from several threads at once. Its calls
/// send without waiting for an answer from the bus or the X server.
class Win7TaskbarProgress {
public:
  /// Single-state object for `hwnd`; a null window means the terminal window
  /// the process runs in ($WINDOWID), if any.
  explicit Win7TaskbarProgress(NativeWindow hwnd);
  /// Counting object: reports of `value` (see SetProgressValue(value)) reach
  /// the taskbar only at every fiftieth part of `total`.
  Win7TaskbarProgress(unsigned long long total, NativeWindow hwnd);
  virtual ~Win7TaskbarProgress();
  Win7TaskbarProgress(const Win7TaskbarProgress &) = delete;
  Win7TaskbarProgress &operator=(const Win7TaskbarProgress &) = delete;

  /// True when the object can show progress at all (a session bus or an X
  /// display was reached). After a failed attempt it returns false at once.
  bool Init();

  /// Shows `completed` out of `total`.
  void SetProgressValue(unsigned long long completed, unsigned long long total);
  /// Counting form: the total itself switches to the indeterminate state;
  /// multiples of the step are shown; other values are ignored. Does nothing
  /// on a single-state object.
  void SetProgressValue(unsigned long long value);
  /// Any TBPF_ state; NORMAL, ERROR and PAUSED show the last value.
  void SetProgressState(int flags);
  void SetProgressStateINDETERMINATE();
  /// Removes the indicator (TBPF_NOPROGRESS, not TBPF_NORMAL).
  void SetProgressStateNORMAL();

  /// Counting mode's step: 1 for totals up to 49, otherwise total x 0.02
  /// truncated. 0 on a single-state object.
  std::uint32_t step() const { return step_; }

private:
  void acquire();

  std::mutex mutex_; // one call at a time on the two connections
  std::unique_ptr<detail::TaskbarShell> shell_;
  bool failed_ = false;
  NativeWindow window_;
  unsigned long long total_ = 0;
  std::uint32_t step_ = 0;
};

} // namespace pixlib
