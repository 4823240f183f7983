// Taskbar progress as the desktop sees it: LauncherEntry signals caught on the
// session bus and XApp properties read back from a real X window.
#include "win/taskbar.h"

#include "bus_peers.h"
#include "test_support.h"

#include <gtest/gtest.h>

// Xlib's macros (None, Bool, Success...) must come after GoogleTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdlib>
#include <chrono>
#include <optional>
#include <thread>
#include <string>

using namespace pixlib;
using testing_support::EnvGuard;
using testing_support::LauncherListener;

namespace {

// A plain X window of class "pixamp", as the converter's main window is.
class TestWindow {
public:
  TestWindow() : display_(XOpenDisplay(nullptr)) {
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 10, 10, 0, 0, 0);
    XClassHint hint{const_cast<char *>("pixamp"), const_cast<char *>("Pixamp")};
    XSetClassHint(display_, window_, &hint);
    XSync(display_, False);
  }
  ~TestWindow() {
    XDestroyWindow(display_, window_);
    XCloseDisplay(display_);
  }
  NativeWindow id() const { return window_; }

  /// The CARDINAL value of a property once it reads `expected`, or the last
  /// value read when it does not within two seconds; nullopt when it is not
  /// set. The program only flushes its changes, so they reach the server a
  /// moment after its call returns, by another connection than this one.
  std::optional<long> settled(const char *name, std::optional<long> expected) {
    std::optional<long> value;
    for (int tries = 0; tries < 100 && (value = cardinal(name)) != expected; ++tries)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return value;
  }

private:
  std::optional<long> cardinal(const char *name) {
    XSync(display_, False);
    Atom atom = XInternAtom(display_, name, False), type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::optional<long> value;
    if (XGetWindowProperty(display_, window_, atom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                           &data) == Success &&
        data && count == 1)
      value = *reinterpret_cast<long *>(data);
    if (data)
      XFree(data);
    return value;
  }

  Display *display_;
  Window window_;
};

class TaskbarProgress : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY") || !std::getenv("DBUS_SESSION_BUS_ADDRESS"))
      GTEST_SKIP() << "needs an X display and a session bus (scripts/with-display)";
    listener.emplace();
  }
  std::optional<LauncherListener> listener;
};

TEST_F(TaskbarProgress, StatesReachBothTheDockAndTheWindow) {
  TestWindow window;
  Win7TaskbarProgress progress(window.id());
  ASSERT_TRUE(progress.Init());

  progress.SetProgressStateINDETERMINATE();
  auto busy = listener->next();
  ASSERT_TRUE(busy);
  EXPECT_EQ(busy->signature, "sa{sv}");
  EXPECT_TRUE(busy->typesAsDocksExpect);
  EXPECT_EQ(busy->uri, "application://pixamp.desktop");
  EXPECT_TRUE(busy->visible);
  EXPECT_EQ(busy->progress, 0.0);
  EXPECT_EQ(window.settled("_NET_WM_XAPP_PROGRESS_PULSE", 1), 1);
  EXPECT_EQ(window.settled("_NET_WM_XAPP_PROGRESS", std::nullopt), std::nullopt);

  progress.SetProgressValue(30, 120);
  auto counted = listener->next();
  ASSERT_TRUE(counted);
  EXPECT_TRUE(counted->visible);
  EXPECT_DOUBLE_EQ(counted->progress, 0.25);
  EXPECT_EQ(window.settled("_NET_WM_XAPP_PROGRESS", 25), 25);
  EXPECT_EQ(window.settled("_NET_WM_XAPP_PROGRESS_PULSE", std::nullopt), std::nullopt);

  progress.SetProgressStateNORMAL();
  auto none = listener->next();
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->visible);
  EXPECT_TRUE(none->typesAsDocksExpect);
  // One connection for the object's life: docks key their state on the sender.
  EXPECT_EQ(busy->sender, counted->sender);
  EXPECT_EQ(busy->sender, none->sender);
  EXPECT_EQ(busy->path, none->path);
  EXPECT_EQ(window.settled("_NET_WM_XAPP_PROGRESS", std::nullopt), std::nullopt);
  EXPECT_EQ(window.settled("_NET_WM_XAPP_PROGRESS_PULSE", std::nullopt), std::nullopt);
}

TEST_F(TaskbarProgress, CountingPassesEveryFiftiethPartAndEndsIndeterminate) {
  TestWindow window;
  Win7TaskbarProgress progress(1000, window.id());
  for (unsigned long long v = 0; v <= 1000; ++v) {
    progress.SetProgressValue(v);
    if (v < 1000) { // the window shows the last value passed on, in percent
      const long percent = static_cast<long>(v / 20 * 20 / 10);
      ASSERT_EQ(window.settled("_NET_WM_XAPP_PROGRESS", percent), percent) << v;
    }
  }

  for (int expected = 0; expected < 1000; expected += 20) {
    auto u = listener->next();
    ASSERT_TRUE(u) << "missing the report of " << expected;
    EXPECT_TRUE(u->visible);
    EXPECT_DOUBLE_EQ(u->progress, expected / 1000.0);
  }
  auto end = listener->next();
  ASSERT_TRUE(end);
  EXPECT_TRUE(end->visible);
  EXPECT_EQ(end->progress, 0.0);
  EXPECT_EQ(window.settled("_NET_WM_XAPP_PROGRESS_PULSE", 1), 1);
  EXPECT_FALSE(listener->next(300)) << "nothing after the total";
}

TEST_F(TaskbarProgress, SingleStateObjectIgnoresTheCountingForm) {
  TestWindow window;
  Win7TaskbarProgress progress(window.id());
  progress.SetProgressValue(0);
  progress.SetProgressValue(7);
  EXPECT_FALSE(listener->next(300));
  EXPECT_EQ(window.settled("_NET_WM_XAPP_PROGRESS", std::nullopt), std::nullopt);
}

TEST(TaskbarStep, FollowsTheFiftiethPartOfTheTotal) {
  EnvGuard noDisplay("DISPLAY", std::nullopt), noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt),
      noRuntime("XDG_RUNTIME_DIR", std::nullopt);
  const std::pair<unsigned long long, std::uint32_t> cases[] = {
      {0, 1},     {1, 1},       {49, 1},           {50, 1},           {99, 1},
      {100, 2},   {149, 2},     {1000, 20},        {1234567, 24691},  {214748364750ULL, 4294967295U},
      {~0ULL, 4294967295U}};
  for (const auto &[total, step] : cases)
    EXPECT_EQ(Win7TaskbarProgress(total, 0).step(), step) << total;
  EXPECT_EQ(Win7TaskbarProgress(0).step(), 0u);
}

TEST(TaskbarWithoutDesktop, ReportsItCannotShowAnything) {
  testing_support::TempDir runtime;
  EnvGuard noDisplay("DISPLAY", std::nullopt), noBus("DBUS_SESSION_BUS_ADDRESS", std::nullopt),
      emptyRuntime("XDG_RUNTIME_DIR", runtime.path().string());
  Win7TaskbarProgress progress(1000, 42);
  EXPECT_FALSE(progress.Init());
  EXPECT_FALSE(progress.Init());
  // With nothing to talk to, the calls are accepted and do nothing.
  progress.SetProgressStateINDETERMINATE();
  progress.SetProgressValue(20);
  progress.SetProgressValue(1000);
  progress.SetProgressStateNORMAL();
}

} // namespace
