// Window helpers as a window manager and the X server see them: the tests run
// their own Xvfb with openbox on it, act on FLTK and plain X windows, and read
// the outcome back from the windows' properties, the focus and the cursor.
#include "win/window.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
// Xlib's macros (None, Bool, Success...) must come after GoogleTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <dirent.h>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sched.h>
#include <set>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <type_traits>
#include <unistd.h>
#include <vector>

// Last: Xlib's internals, for one extension request, define min and max.
#include <X11/Xlibint.h>
#include <X11/extensions/xfixesproto.h>
#undef min
#undef max

using namespace pixlib;

namespace {

using namespace std::chrono_literals;

// Starts one of the tests' servers, silenced; it ends with this process,
// however that ends.
pid_t startServer(const std::vector<std::string> &argv) {
  std::vector<char *> args;
  for (const auto &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  const pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent)
      ::_exit(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execvp(args[0], args.data());
    ::_exit(127);
  }
  return pid;
}

void stop(pid_t &pid) {
  if (pid > 0) {
    ::kill(pid, SIGTERM);
    ::waitpid(pid, nullptr, 0);
  }
  pid = -1;
}

// Reads `read` until it gives `expected` or five seconds pass, letting FLTK
// answer the window manager meanwhile; gives the last value read. The window
// manager acts on requests a moment after the helpers return.
template <class Read, class T> auto settled(Read read, const T &expected) -> decltype(read()) {
  auto value = read();
  for (auto until = std::chrono::steady_clock::now() + 5s;
       !(value == expected) && std::chrono::steady_clock::now() < until; value = read())
    Fl::wait(0.02);
  return value;
}

// The pixels (ARGB) of the cursor the server shows, from XFixes'
// GetCursorImage spoken in the wire protocol: XFixes' client library is not
// among the build's dependencies, its protocol headers come with Xlib's.
std::optional<std::vector<std::uint32_t>> shownCursor(Display *dpy) {
  int opcode, firstEvent, firstError;
  if (!XQueryExtension(dpy, "XFIXES", &opcode, &firstEvent, &firstError))
    return std::nullopt;
  std::optional<std::vector<std::uint32_t>> pixels;
  LockDisplay(dpy);
  // The extension answers nothing else before the client has told it the
  // version it speaks.
  xXFixesQueryVersionReq *version;
  GetReq(XFixesQueryVersion, version);
  version->reqType = static_cast<CARD8>(opcode);
  version->xfixesReqType = X_XFixesQueryVersion;
  version->majorVersion = 1;
  version->minorVersion = 0;
  xXFixesQueryVersionReply versionReply;
  if (_XReply(dpy, reinterpret_cast<xReply *>(&versionReply), 0, xTrue)) {
    xXFixesGetCursorImageReq *request;
    GetReq(XFixesGetCursorImage, request);
    request->reqType = static_cast<CARD8>(opcode);
    request->xfixesReqType = X_XFixesGetCursorImage;
    xXFixesGetCursorImageReply reply;
    if (_XReply(dpy, reinterpret_cast<xReply *>(&reply), 0, xFalse)) {
      pixels.emplace(reply.length);
      _XRead(dpy, reinterpret_cast<char *>(pixels->data()), static_cast<long>(reply.length) * 4);
    }
  }
  UnlockDisplay(dpy);
  SyncHandle();
  return pixels;
}

// The tests' own view of the display, through a connection of their own.
class Probe {
public:
  Probe() : d_(XOpenDisplay(nullptr)) {}
  ~Probe() {
    if (d_)
      XCloseDisplay(d_);
  }
  Display *get() const { return d_; }

  std::vector<unsigned long> cardinals(Window w, const char *name) {
    XSync(d_, False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char *data = nullptr;
    std::vector<unsigned long> items;
    if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, 64, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) == Success &&
        data && format == 32)
      for (unsigned long i = 0; i < count; ++i) // Xlib sign-extends them to long
        items.push_back(reinterpret_cast<unsigned long *>(data)[i] & 0xFFFFFFFFUL);
    if (data)
      XFree(data);
    return items;
  }

  std::set<std::string> states(Window w) {
    std::set<std::string> names;
    for (unsigned long atom : cardinals(w, "_NET_WM_STATE")) {
      char *name = XGetAtomName(d_, atom);
      names.insert(name);
      XFree(name);
    }
    return names;
  }
  bool above(Window w) { return states(w).count("_NET_WM_STATE_ABOVE") == 1; }
  bool maximized(Window w) {
    auto s = states(w);
    return s.count("_NET_WM_STATE_MAXIMIZED_VERT") && s.count("_NET_WM_STATE_MAXIMIZED_HORZ");
  }
  /// The Motif decorations asked for, or -1 without a decoration hint.
  long decorations(Window w) {
    auto hints = cardinals(w, "_MOTIF_WM_HINTS");
    return hints.size() >= 3 && (hints[0] & 2) ? static_cast<long>(hints[2]) : -1;
  }
  /// Whether openbox draws a frame around the window.
  bool framed(Window w) {
    auto extents = cardinals(w, "_NET_FRAME_EXTENTS");
    return std::any_of(extents.begin(), extents.end(), [](unsigned long e) { return e != 0; });
  }
  bool managed(Window w) {
    auto state = cardinals(w, "WM_STATE");
    return !state.empty() && state[0] == NormalState && !cardinals(w, "_NET_FRAME_EXTENTS").empty();
  }
  bool viewable(Window w) {
    XWindowAttributes a;
    return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
  }
  std::pair<int, int> size(Window w) {
    XWindowAttributes a{};
    XGetWindowAttributes(d_, w, &a);
    return {a.width, a.height};
  }
  Window focus() {
    Window w;
    int revert;
    XGetInputFocus(d_, &w, &revert);
    return w;
  }
  /// Whether the cursor the server shows has no visible pixel.
  bool cursorHidden() {
    XSync(d_, False);
    auto pixels = shownCursor(d_);
    return pixels && std::all_of(pixels->begin(), pixels->end(), [](std::uint32_t argb) { return argb >> 24 == 0; });
  }
  void pointerInto(Window w) {
    XWarpPointer(d_, None, w, 0, 0, 0, 0, 50, 40);
    XSync(d_, False);
  }
  /// A plain X window of this connection with a title; mapped when asked.
  Window plainWindow(bool map) {
    Window w = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 10, 10, 200, 150, 0, 0, 0);
    XStoreName(d_, w, "pixamp plain window");
    if (map)
      XMapWindow(d_, w);
    XSync(d_, False);
    return w;
  }

private:
  Display *d_;
};

// One for the whole run: windows it made and destroyed keep their ids to
// themselves, so openbox's late handling of one never meets a new window.
std::unique_ptr<Probe> sharedProbe;

// openbox drops the map requests that reach it while it starts and tells
// nobody when it is done: a window it manages is the sign, mapped anew each
// second until then.
bool windowManagerAnswers(Probe &probe) {
  Window w = probe.plainWindow(true);
  bool managed = false;
  for (int second = 0; second < 20 && !managed; ++second) {
    for (auto until = std::chrono::steady_clock::now() + 1s;
         !(managed = probe.managed(w)) && std::chrono::steady_clock::now() < until;)
      std::this_thread::sleep_for(10ms);
    if (!managed) {
      XUnmapWindow(probe.get(), w);
      XMapWindow(probe.get(), w);
    }
  }
  XDestroyWindow(probe.get(), w);
  XSync(probe.get(), False);
  return managed;
}

// An X display of the tests' own with a window manager on it, set as DISPLAY
// before FLTK opens one.
class WindowManagerDisplay : public ::testing::Environment {
public:
  void SetUp() override {
    int number[2];
    ASSERT_EQ(::pipe(number), 0);
    ::fcntl(number[0], F_SETFD, FD_CLOEXEC);
    xvfb_ = startServer({"Xvfb", "-displayfd", std::to_string(number[1]), "-screen", "0", "1280x1024x24", "-nolisten",
                         "tcp", "-noreset"});
    ::close(number[1]);
    std::string display;
    pollfd ready{number[0], POLLIN, 0};
    char c;
    while (::poll(&ready, 1, 10000) == 1 && ::read(number[0], &c, 1) == 1 && c != '\n')
      display += c;
    ::close(number[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb did not start (is it installed?)";
    ::setenv("DISPLAY", (":" + display).c_str(), 1);

    openbox_ = startServer({"openbox", "--sm-disable"});
    sharedProbe = std::make_unique<Probe>();
    ASSERT_TRUE(sharedProbe->get());
    ASSERT_TRUE(windowManagerAnswers(*sharedProbe)) << "openbox did not manage a window (is it installed?)";
  }

  void TearDown() override {
    sharedProbe.reset();
    if (fl_display)
      fl_close_display();
    stop(openbox_);
    stop(xvfb_);
  }

private:
  pid_t xvfb_ = -1;
  pid_t openbox_ = -1;
};

[[maybe_unused]] const auto *const kDisplay = ::testing::AddGlobalTestEnvironment(new WindowManagerDisplay);

// A shown FLTK window that openbox manages.
class ManagedFlWindow {
public:
  explicit ManagedFlWindow(Probe &probe, const char *title = "pixamp window test")
      : window_(std::make_unique<Fl_Window>(200, 150, title)) {
    window_->end();
    window_->resizable(window_.get()); // FLTK forbids maximising a fixed-size window
    window_->show();
    XSync(fl_display, False); // the probe asks about the window by another connection
    managed_ = settled([&] { return flxid(window_.get()) && probe.managed(flxid(window_.get())); }, true);
  }
  ~ManagedFlWindow() {
    window_->hide();
    Fl::check();
  }
  bool managed() const { return managed_; }
  Fl_Window *fl() const { return window_.get(); }
  Window id() const { return flxid(window_.get()); }

private:
  std::unique_ptr<Fl_Window> window_;
  bool managed_ = false;
};

// Every test runs once with the native window and once with the FLTK window
// passed as void*, through the overload the argument's type picks.
template <class Handle> class WindowOverloads : public ::testing::Test {
protected:
  void SetUp() override {
    window = std::make_unique<ManagedFlWindow>(probe);
    ASSERT_TRUE(window->managed());
  }
  Handle handle() const {
    if constexpr (std::is_same_v<Handle, void *>)
      return window->fl();
    else
      return window->id();
  }
  Window id() const { return window->id(); }

  Probe &probe = *sharedProbe;
  std::unique_ptr<ManagedFlWindow> window;
};

using Handles = ::testing::Types<NativeWindow, void *>;
class HandleNames {
public:
  template <class T> static std::string GetName(int) { return std::is_same_v<T, void *> ? "FltkWindow" : "Native"; }
};
TYPED_TEST_SUITE(WindowOverloads, Handles, HandleNames);

TYPED_TEST(WindowOverloads, AlwaysOnTopThenNormalWithoutTitle) {
  AppAllwaysOnTop(this->handle());
  EXPECT_TRUE(settled([&] { return this->probe.above(this->id()); }, true));
  EXPECT_TRUE(this->probe.framed(this->id())) << "the frame stays";

  AppNormNoTitle(this->handle());
  EXPECT_FALSE(settled([&] { return this->probe.above(this->id()); }, false));
  EXPECT_EQ(this->probe.decorations(this->id()), 0);
  EXPECT_FALSE(settled([&] { return this->probe.framed(this->id()); }, false));
}

TYPED_TEST(WindowOverloads, MaximisesAndTheSavedStyleUndoesIt) {
  const auto saved = getWindowSt(this->handle());
  const auto before = this->probe.size(this->id());
  AppMax(this->handle());
  EXPECT_TRUE(settled([&] { return this->probe.maximized(this->id()); }, true));
  EXPECT_TRUE(settled(
      [&] {
        auto [width, height] = this->probe.size(this->id());
        return width > 1000 && height > 800;
      },
      true))
      << "openbox resized it to the screen";
  const std::vector<long> maximizedStyle{saved[0], saved[1] | kStyleMaximizedVert | kStyleMaximizedHorz};
  EXPECT_EQ(settled([&] { return getWindowSt(this->handle()); }, maximizedStyle), maximizedStyle);

  setWindowSt(this->handle(), saved);
  EXPECT_FALSE(settled([&] { return this->probe.maximized(this->id()); }, false));
  EXPECT_EQ(settled([&] { return this->probe.size(this->id()); }, before), before);
}

TYPED_TEST(WindowOverloads, OnTopWithoutTitleKeepsTheSize) {
  const auto before = this->probe.size(this->id());
  AppAllwaysOnTopNoTitle(this->handle());
  EXPECT_EQ(this->probe.decorations(this->id()), 0);
  EXPECT_FALSE(settled([&] { return this->probe.framed(this->id()); }, false)) << "openbox drops the frame";
  EXPECT_TRUE(settled([&] { return this->probe.above(this->id()); }, true));
  EXPECT_TRUE(this->probe.viewable(this->id()));
  EXPECT_EQ(this->probe.size(this->id()), before);
}

TYPED_TEST(WindowOverloads, OpacityFollowsThePercentage) {
  const std::pair<float, unsigned long> cases[] = {
      {100, 0xFFFFFFFFUL},
      {50, 127 * 0x01010101UL},
      {40, 102 * 0x01010101UL},
      {0, 0},
      {101, 0x01010101UL}, // 257.55 keeps its low byte
      {-1, 254 * 0x01010101UL},
      {1e12f, 0},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {75.5f, 192 * 0x01010101UL},
  };
  for (const auto &[percent, opacity] : cases) {
    transparency(this->handle(), percent);
    EXPECT_EQ(this->probe.cardinals(this->id(), "_NET_WM_WINDOW_OPACITY"), std::vector<unsigned long>{opacity})
        << percent;
  }
  EXPECT_TRUE(this->probe.viewable(this->id())) << "an invisible window is still there";
}

TYPED_TEST(WindowOverloads, SavedStyleComesBackAfterOnTopWithoutTitle) {
  const auto saved = getWindowSt(this->handle());
  EXPECT_EQ(saved, (std::vector<long>{kDecorationsByWindowManager, 0}));
  EXPECT_EQ(gwl(this->id()), kDecorationsByWindowManager);

  AppAllwaysOnTopNoTitle(this->handle());
  const std::vector<long> bare{0, kStyleAbove};
  EXPECT_EQ(settled([&] { return getWindowSt(this->handle()); }, bare), bare);
  EXPECT_EQ(gwl(this->id()), 0);

  setWindowSt(this->handle(), {0}); // too short: nothing happens
  EXPECT_EQ(getWindowSt(this->handle()), bare);

  setWindowSt(this->handle(), saved);
  EXPECT_EQ(settled([&] { return getWindowSt(this->handle()); }, saved), saved);
  EXPECT_EQ(this->probe.decorations(this->id()), -1) << "no decoration hint is left behind";
  EXPECT_TRUE(settled([&] { return this->probe.framed(this->id()); }, true));
  EXPECT_FALSE(this->probe.above(this->id()));
}

class NativeOnly : public ::testing::Test {
protected:
  Probe &probe = *sharedProbe;
};

TEST_F(NativeOnly, HidesAndShowsAPlainWindow) {
  Window w = probe.plainWindow(true);
  ASSERT_TRUE(settled([&] { return probe.managed(w); }, true));
  AppAllwaysOnTop(w);
  ASSERT_TRUE(settled([&] { return probe.above(w); }, true));

  AppNormNoTitleh(w);
  EXPECT_FALSE(settled([&] { return probe.viewable(w); }, false));
  EXPECT_FALSE(settled([&] { return probe.managed(w); }, false)) << "withdrawn, not iconified";

  AppNormNoTitles(w);
  EXPECT_TRUE(settled([&] { return probe.managed(w) && probe.viewable(w); }, true));
  EXPECT_FALSE(probe.above(w));
  EXPECT_EQ(probe.decorations(w), -1) << "decorations are left alone";
  XDestroyWindow(probe.get(), w);
}

TEST_F(NativeOnly, AWindowNotYetMappedGetsItsStatesOnceShown) {
  Window w = probe.plainWindow(false);
  AppMax(w);
  EXPECT_TRUE(probe.maximized(w)) << "written into the window's own property";
  EXPECT_FALSE(probe.viewable(w)) << "maximising does not show it";

  AppAllwaysOnTop(w);
  EXPECT_TRUE(settled([&] { return probe.managed(w); }, true)) << "shown by the call";
  EXPECT_TRUE(settled([&] { return probe.above(w) && probe.maximized(w); }, true))
      << "openbox took the states from the property";
  XDestroyWindow(probe.get(), w);
}

TEST_F(NativeOnly, FocusGoesWhereItIsSent) {
  ManagedFlWindow first(probe, "pixamp first"), second(probe, "pixamp second");
  ASSERT_TRUE(first.managed() && second.managed());
  for (const ManagedFlWindow *target : {&first, &second, &first}) {
    setFocus(target->id());
    EXPECT_EQ(settled([&] { return probe.focus(); }, target->id()), target->id());
    EXPECT_EQ(settled([&] { return probe.cardinals(DefaultRootWindow(probe.get()), "_NET_ACTIVE_WINDOW"); },
                      std::vector<unsigned long>{target->id()}),
              std::vector<unsigned long>{target->id()})
        << "openbox follows";
  }
}

TEST_F(NativeOnly, CursorHidesAndComesBackOverTheFocusedWindow) {
  ManagedFlWindow window(probe);
  ASSERT_TRUE(window.managed());
  setFocus(window.id());
  const std::vector<unsigned long> active{window.id()};
  ASSERT_EQ(settled([&] { return probe.cardinals(DefaultRootWindow(probe.get()), "_NET_ACTIVE_WINDOW"); }, active),
            active);
  probe.pointerInto(window.id());
  const std::pair<int, bool> steps[] = {
      {0, true}, {2, true}, {-1, true}, {1, false}, {7, false}, {0, true}, {1, false},
  };
  for (const auto &[index, hidden] : steps) {
    showCursor(index);
    EXPECT_EQ(settled([&] { return probe.cursorHidden(); }, hidden), hidden) << "after index " << index;
  }
}

TEST_F(NativeOnly, MissingWindowsAreLeftAlone) {
  Window gone = probe.plainWindow(false);
  XDestroyWindow(probe.get(), gone);
  XSync(probe.get(), False);
  Fl_Window unshown(100, 100, "pixamp never shown");
  unshown.end();
  EXPECT_EQ(flxid(nullptr), 0u);
  EXPECT_EQ(flxid(&unshown), 0u);

  // Xlib's default error handler would end the process on the first reply
  // about a missing window.
  for (NativeWindow w : {NativeWindow{0}, NativeWindow{gone}}) {
    AppAllwaysOnTop(w);
    AppMax(w);
    AppAllwaysOnTopNoTitle(w);
    AppNormNoTitle(w);
    AppNormNoTitleh(w);
    AppNormNoTitles(w);
    transparency(w, 50);
    setWindowSt(w, {0, kStyleAbove});
    setFocus(w);
    EXPECT_EQ(getWindowSt(w), (std::vector<long>{0, 0})) << w;
    EXPECT_EQ(gwl(w), 0) << w;
  }
  void *fltk = &unshown;
  AppAllwaysOnTop(fltk);
  AppMax(fltk);
  AppAllwaysOnTopNoTitle(fltk);
  AppNormNoTitle(fltk);
  transparency(fltk, 50);
  setWindowSt(fltk, {0, kStyleAbove});
  EXPECT_EQ(getWindowSt(fltk), (std::vector<long>{0, 0}));
  EXPECT_FALSE(unshown.shown()) << "calls on a window that is not shown do not show it";
}

// The nice value of each thread of a forked child, whose three threads start
// at nice 5, after `act` ran in it.
std::vector<int> niceOfThreadsAfter(const std::function<void()> &act, int *policy = nullptr) {
  int out[2];
  if (::pipe(out) != 0)
    return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    ::setpriority(PRIO_PROCESS, 0, 5);
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
      threads.emplace_back([&] {
        std::unique_lock<std::mutex> lock(m);
        cv.wait(lock, [&] { return done; });
      });
    act();
    std::vector<int> report{::sched_getscheduler(0)};
    DIR *tasks = ::opendir("/proc/self/task");
    while (dirent *e = ::readdir(tasks))
      if (e->d_name[0] != '.')
        report.push_back(::getpriority(PRIO_PROCESS, static_cast<id_t>(std::atoi(e->d_name))));
    ::closedir(tasks);
    (void)!::write(out[1], report.data(), report.size() * sizeof(int));
    {
      std::lock_guard<std::mutex> lock(m);
      done = true;
    }
    cv.notify_all();
    for (auto &t : threads)
      t.join();
    ::_exit(0);
  }
  ::close(out[1]);
  std::vector<int> report;
  int value;
  while (::read(out[0], &value, sizeof value) == sizeof value)
    report.push_back(value);
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  if (report.empty())
    return {};
  if (policy)
    *policy = report.front();
  return std::vector<int>(report.begin() + 1, report.end());
}

// The strongest nice value a process at nice 5 may take, as the system
// answers a child that tries each one.
int strongestAllowedNice() {
  for (int nice = -20; nice < 5; ++nice) {
    pid_t pid = ::fork();
    if (pid == 0)
      ::_exit(::setpriority(PRIO_PROCESS, 0, 5) == 0 && ::setpriority(PRIO_PROCESS, 0, nice) == 0 ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
      return nice;
  }
  return 5;
}

TEST(ProcessPriority, EveryThreadIsRaisedAsFarAsAllowed) {
  const int strongest = strongestAllowedNice();
  const int high = strongest <= -10 ? -10 : 5; // refused: unchanged
  const std::pair<int, int> cases[] = {
      {1, high}, {0, strongest}, {2, 5}, {-1, 5}, {0x80, 5}, {0x100, 5},
  };
  for (const auto &[index, expected] : cases) {
    int policy = -1;
    auto nices = niceOfThreadsAfter([index = index] { setPriorityClass(index); }, &policy);
    EXPECT_EQ(nices, std::vector<int>(3, expected)) << "index " << index;
    EXPECT_EQ(policy, SCHED_OTHER) << "index " << index << ": no realtime class";
  }
}

} // namespace
