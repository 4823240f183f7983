// One running instance across real processes: the lock files a second process
// meets, and texts handed by a second process to a running FLTK program over
// the X display.
#include "win/instance.h"

#include "private_folder.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
// Xlib's macros (None, Bool, Success...) must come after GoogleTest.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace pixlib;
using testing_support::EnvGuard;
using testing_support::TempDir;
namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// The exit code of `child` run in a forked process, -1 when it did not end
// by itself within a minute; `meanwhile` runs in this process while waiting.
int inChild(const std::function<int()> &child, const std::function<void()> &meanwhile = [] {
  // Polls every 5 ms by default.
  std::this_thread::sleep_for(5ms);
}) {
  pid_t pid = ::fork();
  // `_exit` ends the child without running exit handlers or flushing the copied test state.
  if (pid == 0)
    ::_exit(child());
  int status = 0;
  // WNOHANG lets `meanwhile` run between polls until the child ends or the 60-second deadline
  // passes.
  for (auto until = std::chrono::steady_clock::now() + 60s; ::waitpid(pid, &status, WNOHANG) == 0;) {
    // A child past the deadline is killed and reaped, so no zombie is left, and the result is -1.
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    meanwhile();
  }
  // A child ended by a signal also gives -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The fresh instance lives only in the child, so whatever it takes is given up when the child
// exits.
bool otherProcessGets(const std::string &name) {
  return inChild([&] {
           singleInst instance;
           return instance.CheckOneInstance(name, "") ? 0 : 1;
         }) == 0;
}

// Another process that takes a name and keeps running until it is killed.
class Holder {
public:
  // The pipe makes the constructor wait until the child has tried the name. If the pipe fails, no
  // child is started and `held()` stays false.
  explicit Holder(const std::string &name) {
    int ready[2];
    if (::pipe(ready) != 0)
      return;
    pid_ = ::fork();
    if (pid_ == 0) {
      singleInst instance;
      char got = instance.CheckOneInstance(name, "") ? 'y' : 'n';
      (void)!::write(ready[1], &got, 1);
      // The child never returns into test code; only SIGKILL ends it, and it holds the name until
      // then.
      for (;;)
        ::pause();
    }
    ::close(ready[1]);
    char got = 0;
    // Its own write end is closed first, so a child that dies before answering gives end-of-file
    // and `held_` stays false.
    held_ = ::read(ready[0], &got, 1) == 1 && got == 'y';
    ::close(ready[0]);
  }
  ~Holder() { kill(); }
  bool held() const { return held_; }
  // Resetting `pid_` makes a second call, and the destructor after an explicit kill, do nothing.
  void kill() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

private:
  pid_t pid_ = -1;
  bool held_ = false;
};

std::vector<fs::path> entries(const fs::path &folder) {
  std::vector<fs::path> found;
  for (const auto &entry : fs::directory_iterator(folder))
    found.push_back(entry.path());
  return found;
}

// `runtime` is built from `root`, and the guard from `runtime`, so the members must stay in this
// order. The folder itself is only made in SetUp.
class InstanceLock : public ::testing::Test {
protected:
  void SetUp() override { fs::create_directory(runtime, root.path()); }
  TempDir root;
  const fs::path runtime = root / "run";
  EnvGuard runtimeDir{"XDG_RUNTIME_DIR", runtime.string()};
};

TEST_F(InstanceLock, OneProcessAtATimeWhateverTheName) {
  // The names include traversal, slashes, a NUL byte kept by the explicit length 8, UTF-8 and 60
  // slashes.
  const std::string names[] = {
      "pixamp", "", ".", "..", "../../escape", "/etc/passwd", "a/b", "a%2Fb", "with space",
      std::string("nul\0byte", 8), "\xc3\xbcn\xc3\xaf" "c\xc3\xb8" "de", std::string(60, '/'),
  };
  for (const auto &name : names) {
    singleInst mine;
    EXPECT_TRUE(mine.CheckOneInstance(name, "the second argument is not used")) << name;
    EXPECT_FALSE(otherProcessGets(name)) << name;
    mine.close();
    EXPECT_TRUE(otherProcessGets(name)) << name;
  }
  // Each name had a file of its own, directly in the runtime folder.
  EXPECT_EQ(entries(root.path()), std::vector<fs::path>{runtime});
  auto files = entries(runtime);
  EXPECT_EQ(files.size(), std::size(names));
  for (const auto &file : files)
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file))) << file;
}

TEST_F(InstanceLock, NamesThatLookAlikeStayApart) {
  // Each pair could collide under a careless encoding; holding the first must not block the
  // second.
  const std::pair<std::string, std::string> pairs[] = {
      {"a/b", "a%2Fb"}, {"a/b", "a_b"}, {"", "."}, {".", ".."}, {"x", "X"}, {"x", "x "},
  };
  for (const auto &[held, other] : pairs) {
    singleInst mine;
    ASSERT_TRUE(mine.CheckOneInstance(held, ""));
    EXPECT_TRUE(otherProcessGets(other)) << held << " / " << other;
    mine.close();
  }
}

// After SIGKILL the lock file stays behind, but the lock on it is gone, so the name can be taken
// again.
TEST_F(InstanceLock, KilledHolderLeavesNothingTaken) {
  Holder first("pixamp");
  ASSERT_TRUE(first.held());
  EXPECT_FALSE(otherProcessGets("pixamp"));
  first.kill();
  EXPECT_TRUE(otherProcessGets("pixamp")) << "the file is still there, the lock is not";
  EXPECT_EQ(entries(runtime).size(), 1u);
}

// A second check on the same object gives up "first" and holds "second".
TEST_F(InstanceLock, ANewCheckReleasesTheNameHeldBefore) {
  singleInst mine;
  ASSERT_TRUE(mine.CheckOneInstance("first", ""));
  ASSERT_TRUE(mine.CheckOneInstance("second", ""));
  EXPECT_TRUE(otherProcessGets("first"));
  EXPECT_FALSE(otherProcessGets("second"));
  mine.close();
  mine.close(); // a second close is harmless
  EXPECT_TRUE(otherProcessGets("second"));
}

// A link to an existing file or to a missing path both make the check fail. The link is left as it
// is, the target is not written and no file appears at the missing path.
TEST_F(InstanceLock, SymbolicLinkInThePlaceOfTheLockIsNotFollowed) {
  // Learn the lock file's name from a first use, then plant links there.
  {
    singleInst probe;
    ASSERT_TRUE(probe.CheckOneInstance("planted", ""));
    probe.close();
  }
  auto files = entries(runtime);
  ASSERT_EQ(files.size(), 1u);
  const fs::path lock = files.front();
  testing_support::writeFile(root / "victim", "keep");
  const fs::path targets[] = {root / "victim", root / "not-there"};
  for (const auto &target : targets) {
    fs::remove(lock);
    fs::create_symlink(target, lock);
    singleInst mine;
    EXPECT_FALSE(mine.CheckOneInstance("planted", "")) << target;
    EXPECT_TRUE(fs::is_symlink(lock));
  }
  EXPECT_EQ(testing_support::readFile(root / "victim"), "keep");
  EXPECT_FALSE(fs::exists(root / "not-there"));
}

// A directory at the lock file's path makes the check fail.
TEST_F(InstanceLock, SomethingElseInThePlaceOfTheLockIsRefused) {
  {
    singleInst probe;
    ASSERT_TRUE(probe.CheckOneInstance("taken", ""));
  }
  const fs::path lock = entries(runtime).front();
  fs::remove(lock);
  fs::create_directory(lock);
  singleInst mine;
  EXPECT_FALSE(mine.CheckOneInstance("taken", ""));
}

// The failure message counts 300 bytes for this name once encoded, more than a file name may hold,
// so nothing is created.
TEST_F(InstanceLock, ANameTooLongForAFileIsRefused) {
  singleInst mine;
  EXPECT_FALSE(mine.CheckOneInstance(std::string(100, '/'), "")) << "300 bytes once encoded";
  EXPECT_TRUE(entries(runtime).empty());
}

// The check fails rather than making the runtime folder.
TEST_F(InstanceLock, AMissingRuntimeFolderIsNotMade) {
  EnvGuard gone("XDG_RUNTIME_DIR", (root / "missing").string());
  singleInst mine;
  EXPECT_FALSE(mine.CheckOneInstance("pixamp", ""));
  EXPECT_FALSE(fs::exists(root / "missing"));
}

// With XDG_RUNTIME_DIR unset or relative, the lock goes in /tmp/pixlib-<euid>. That folder must be
// a real directory owned by the effective user, with no group or other permission bits. The
// process id in the name keeps the cleanup to this run's files.
TEST(InstanceLockFallback, WithoutARuntimeFolderAPrivateOneInTmpServes) {
  const fs::path folder = "/tmp/pixlib-" + std::to_string(::geteuid());
  const std::string name = "fallback test " + std::to_string(::getpid());
  const std::optional<std::string> runtimes[] = {std::nullopt, std::string("relative/run")};
  for (const auto &runtime : runtimes) {
    EnvGuard runtimeDir("XDG_RUNTIME_DIR", runtime);
    singleInst mine;
    ASSERT_TRUE(mine.CheckOneInstance(name, ""));
    EXPECT_FALSE(otherProcessGets(name));
    mine.close();
    EXPECT_FALSE(fs::exists("relative")) << "a relative runtime folder is ignored";
  }
  struct stat status {};
  ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
  EXPECT_TRUE(S_ISDIR(status.st_mode));
  EXPECT_EQ(status.st_uid, ::geteuid());
  EXPECT_EQ(status.st_mode & 077, 0u);
  for (const auto &file : entries(folder))
    if (file.filename().string().find(std::to_string(::getpid())) != std::string::npos)
      fs::remove(file);
}

// Only the caller's own 0700 folder is accepted, and a missing one is made. A world-accessible
// folder, a link to a good folder, a regular file and, where chown works, a folder of another
// owner are refused.
TEST(PrivateFolder, OnlyTheUsersOwnUnsharedFolderIsTaken) {
  TempDir root;
  fs::create_directory(root / "mine");
  fs::permissions(root / "mine", fs::perms::owner_all);
  fs::create_directory(root / "shared");
  fs::permissions(root / "shared", fs::perms::all);
  fs::create_directory(root / "others");
  fs::permissions(root / "others", fs::perms::owner_all);
  const bool canGiveAway = ::chown((root / "others").c_str(), 65534, 65534) == 0;
  fs::create_directory_symlink(root / "mine", root / "link");
  testing_support::writeFile(root / "file", "");

  struct Case {
    const char *name;
    bool taken;
  };
  const Case cases[] = {
      {"mine", true}, {"new", true}, {"shared", false}, {"link", false}, {"file", false}, {"others", false},
  };
  for (const auto &c : cases) {
    if (std::string(c.name) == "others" && !canGiveAway)
      continue; // only root can make a folder someone else's
    int folder = detail::openPrivateFolder((root / c.name).string());
    EXPECT_EQ(folder >= 0, c.taken) << c.name;
    if (folder >= 0)
      ::close(folder);
  }
  // A folder made by the call gets owner-only permissions.
  EXPECT_EQ(fs::status(root / "new").permissions() & fs::perms::all, fs::perms::owner_all);
}

// A shown FLTK window titled for one test, collecting the texts its handler
// picks up.
class Receiver : public ::testing::Test {
protected:
  // The window must be shown and have an X window id before a sender can find it by its title;
  // XSync pushes the requests to the server.
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display (scripts/with-display)";
    window = std::make_unique<Fl_Window>(160, 90, title.c_str());
    window->end();
    window->show();
    while (!window->visible() || !flxid())
      Fl::wait(0.02);
    XSync(fl_display, False);
  }
  // Removes the handlers registered by either listen method.
  void TearDown() override {
    Fl::remove_system_handler(systemHandler);
    Fl::remove_handler(fltkHandler);
    if (window)
      window->hide();
    Fl::check();
    current = nullptr;
  }

  Window flxid() const { return fl_xid(window.get()); }

  // The sender's exit code: 0 when singleInstance gave true.
  int sendFromOtherProcess(const std::string &text, const std::string &to = "") {
    const std::string target = to.empty() ? title : to;
    // The parent runs the FLTK loop while it waits, so this window's handlers get the text during
    // the send.
    return inChild([&] { return singleInstance(target, text) ? 0 : 1; }, [] { Fl::wait(0.01); });
  }

  void listenWithSystemHandler() {
    current = this;
    Fl::add_system_handler(systemHandler, nullptr);
  }
  void listenWithFltkHandler() {
    current = this;
    Fl::add_handler(fltkHandler);
  }

  // An announcement is kept as a copy together with its text. Any other event is counted and
  // passed on by returning 0, and a message id differing from the event type or a nonzero lParam
  // counts as misread.
  static int systemHandler(void *event, void *) {
    const auto *xevent = static_cast<const XEvent *>(event);
    if (fl_msgmessage() == kCopyDataMessage) {
      current->announcements.push_back(*xevent);
      current->texts.push_back(cpdataread(reinterpret_cast<void *>(fl_msglParam())));
      return 1;
    }
    ++current->otherEvents;
    if (fl_msgmessage() != static_cast<unsigned>(xevent->type) || fl_msglParam() != 0)
      ++current->misreadEvents;
    return 0;
  }
  static int fltkHandler(int) {
    if (fl_msgmessage() != kCopyDataMessage)
      return 0;
    current->texts.push_back(cpdataread(reinterpret_cast<void *>(fl_msglParam())));
    return 1;
  }

  static Receiver *current; // FLTK's handlers carry no pointer of their own
  // The process id keeps the title unique, and the trailing "é" makes the title search match
  // non-ASCII bytes.
  const std::string title = "pixamp instance test " + std::to_string(::getpid()) + " \xc3\xa9";
  std::unique_ptr<Fl_Window> window;
  std::vector<std::string> texts;
  std::vector<XEvent> announcements;
  int otherEvents = 0;
  int misreadEvents = 0;
};
Receiver *Receiver::current = nullptr;

// Since 7 is odd, every 256 bytes cover every byte value, and the i / 256 term shifts each block:
// byte 1 is 7 and byte 256 is 1.
std::string everyByte(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>(i * 7 + i / 256);
  return text;
}

const std::pair<const char *, std::string> kTexts[] = {
    {"a path", "/home/user/M\xc3\xbasica/song.mp3"},
    {"zero bytes inside", std::string("a\0b\0\0c\0", 7)},
    {"empty", ""},
    {"100 KB", everyByte(100 * 1024)},
    {"1 MiB", everyByte(1024 * 1024)},
};

// Each text, NUL bytes and 1 MiB included, arrives exactly once and whole, and the other events
// the handler saw kept their own type.
TEST_F(Receiver, SystemHandlerGetsEveryTextWhole) {
  listenWithSystemHandler();
  for (const auto &[what, text] : kTexts) {
    texts.clear();
    EXPECT_EQ(sendFromOtherProcess(text), 0) << what;
    ASSERT_EQ(texts.size(), 1u) << what;
    EXPECT_TRUE(texts[0] == text) << what << ": " << texts[0].size() << " bytes of " << text.size();
  }
  EXPECT_GT(otherEvents, 0);
  EXPECT_EQ(misreadEvents, 0) << "other events read as themselves";
}

TEST_F(Receiver, FltkHandlerGetsTheTextToo) {
  listenWithFltkHandler();
  for (const auto &[what, text] : kTexts) {
    texts.clear();
    EXPECT_EQ(sendFromOtherProcess(text), 0) << what;
    ASSERT_EQ(texts.size(), 1u) << what;
    EXPECT_TRUE(texts[0] == text) << what;
  }
}

// The announcement is resent through a separate connection after the sender has exited. It is
// still handled, but its text is empty, so the expected list is "once" and then "". The loop waits
// up to 5 s for that second entry.
TEST_F(Receiver, AReplayedAnnouncementGivesNothing) {
  listenWithSystemHandler();
  ASSERT_EQ(sendFromOtherProcess("once"), 0);
  ASSERT_EQ(announcements.size(), 1u);
  // The sender and its window are gone; the same announcement again, from
  // anyone, finds no text.
  Display *d = XOpenDisplay(nullptr);
  XEvent replay = announcements.front();
  XSendEvent(d, flxid(), False, NoEventMask, &replay);
  XSync(d, False);
  XCloseDisplay(d);
  for (auto until = std::chrono::steady_clock::now() + 5s; texts.size() < 2 && std::chrono::steady_clock::now() < until;)
    Fl::wait(0.02);
  EXPECT_EQ(texts, (std::vector<std::string>{"once", ""}));
}

TEST_F(Receiver, ATextNobodyTakesDoesNotHoldTheSenderForever) {
  // No handler: the text is never taken; the sender still returns.
  EXPECT_EQ(sendFromOtherProcess("unread"), 0);
}

// Only an exact title matches: a longer one, one cut by the two bytes of "é" and an empty one all
// fail, and fail in well under 700 ms.
TEST_F(Receiver, NoWindowWithTheTitleGivesFalseAtOnce) {
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(singleInstance(title + " and more", "text"));
  EXPECT_FALSE(singleInstance(title.substr(0, title.size() - 2), "text"));
  EXPECT_FALSE(singleInstance("", "text"));
  EXPECT_LT(std::chrono::steady_clock::now() - start, 700ms) << "no pause after a failed search";
}

TEST(SingleInstanceWithoutDisplay, GivesFalse) {
  EnvGuard noDisplay("DISPLAY", std::nullopt);
  EXPECT_FALSE(singleInstance("anything", "text"));
}

// cpdataread gives an empty text for null, for any event that is not a client message, and for a
// client message with no message type.
TEST(CopyDataRecord, OnlyAnAnnouncementHoldsAText) {
  EXPECT_EQ(cpdataread(nullptr), "");
  XEvent key{};
  key.type = KeyPress;
  EXPECT_EQ(cpdataread(&key), "");
  XEvent foreign{};
  foreign.type = ClientMessage;
  foreign.xclient.format = 32;
  EXPECT_EQ(cpdataread(&foreign), "") << "a client message of no type";
}

// Windows of other toolkits name themselves in one property or the other,
// WM_NAME perhaps in Latin-1; any XEvent of the program's own connection can
// be read.
TEST(PlainXReceiver, FindsTheWindowByEitherNameProperty) {
  if (!std::getenv("DISPLAY"))
    GTEST_SKIP() << "needs an X display (scripts/with-display)";
  const std::string pid = std::to_string(::getpid());
  struct Case {
    const char *what;
    const char *property;
    const char *type;
    std::string bytes;
    std::string title;
  };
  // A Latin-1 WM_NAME holding "Caf\xe9" must match the UTF-8 title "Café".
  const Case cases[] = {
      {"WM_NAME in Latin-1", "WM_NAME", "STRING", "Caf\xe9 " + pid, "Caf\xc3\xa9 " + pid},
      {"WM_NAME in UTF-8", "WM_NAME", "UTF8_STRING", "\xe2\x82\xac " + pid, "\xe2\x82\xac " + pid},
      {"_NET_WM_NAME alone", "_NET_WM_NAME", "UTF8_STRING", "na\xc3\xafve " + pid, "na\xc3\xafve " + pid},
  };
  Display *d = XOpenDisplay(nullptr);
  ASSERT_TRUE(d);
  for (const auto &c : cases) {
    // One plain Xlib window per case, destroyed at the end so a later case cannot find it.
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    XChangeProperty(d, w, XInternAtom(d, c.property, False), XInternAtom(d, c.type, False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(c.bytes.data()), static_cast<int>(c.bytes.size()));
    XMapWindow(d, w);
    XSync(d, False);
    std::vector<std::string> received;
    // While the child sends, the parent drains its own connection and reads each client message
    // with cpdataread.
    int sent = inChild([&] { return singleInstance(c.title, "for " + std::string(c.what)) ? 0 : 1; },
                       [&] {
                         while (XPending(d)) {
                           XEvent event;
                           XNextEvent(d, &event);
                           if (event.type == ClientMessage)
                             received.push_back(cpdataread(&event));
                         }
                         std::this_thread::sleep_for(5ms);
                       });
    EXPECT_EQ(sent, 0) << c.what;
    EXPECT_EQ(received, std::vector<std::string>{"for " + std::string(c.what)}) << c.what;
    XDestroyWindow(d, w);
  }
  XCloseDisplay(d);
}

} // namespace
