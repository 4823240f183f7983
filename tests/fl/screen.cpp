#include "screen.h"

// Before Xlib's headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Browser.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace pixlib {

namespace screen {

bool waitFor(const std::function<bool()> &done, std::chrono::milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done())
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

namespace {

// After each act a mark goes through the X server behind the act's events;
// once FLTK's thread has seen it, it has handled all of them.
std::atomic<long> seenMark{0};
std::atomic<Atom> markAtom{None};

int noteMark(void *event, void *) {
  const auto *e = static_cast<const XEvent *>(event);
  if (e->type != ClientMessage || e->xclient.message_type != markAtom)
    return 0;
  seenMark = e->xclient.data.l[0];
  return 1;
}

// The acting thread's own link to the X server, for the session's window.
struct Stage {
  Fl_Window *window;
  Window xid;
  Display *display;
  long lastMark;
};
Stage *stage = nullptr;

void settle() {
  XEvent mark{};
  mark.xclient.type = ClientMessage;
  mark.xclient.window = stage->xid;
  mark.xclient.message_type = markAtom;
  mark.xclient.format = 32;
  mark.xclient.data.l[0] = ++stage->lastMark;
  XSendEvent(stage->display, stage->xid, False, NoEventMask, &mark);
  XFlush(stage->display);
  EXPECT_TRUE(waitFor([] { return seenMark >= stage->lastMark; }, std::chrono::seconds(10)))
      << "FLTK stopped handling events";
}

void xdotool(const std::string &args) {
  EXPECT_EQ(std::system(("xdotool " + args + " >/dev/null 2>&1").c_str()), 0) << args;
  settle();
}

struct MainTask {
  std::function<void()> work;
  std::promise<void> done;
};

void runMainTask(void *task) {
  auto *t = static_cast<MainTask *>(task);
  t->work();
  t->done.set_value();
}

} // namespace

// Shows `window` and runs FLTK's loop on this thread while `act` runs on a
// second one; each act below returns once FLTK has handled its events.
void session(Fl_Window &window, const std::function<void()> &act) {
  Fl::lock(); // held by this thread outside FLTK's waits, as by a program's main thread
  Fl::add_system_handler(noteMark, nullptr);
  window.show();
  std::atomic<bool> done{false};
  std::thread person([&] {
    Display *display = XOpenDisplay(nullptr);
    markAtom = XInternAtom(display, "PIXAMP_TEST_MARK", False);
    Stage here{&window, 0, display, seenMark};
    Fl::lock();
    here.xid = fl_xid(&window);
    Fl::unlock();
    stage = &here;
    settle();
    act();
    stage = nullptr;
    XCloseDisplay(display);
    done = true;
    Fl::awake();
  });
  while (!done)
    Fl::wait(0.1);
  person.join();
  window.hide();
  Fl::remove_system_handler(noteMark);
  Fl::unlock();
}

void move(int x, int y) {
  xdotool("mousemove --window " + std::to_string(stage->xid) + " " + std::to_string(x) + " " + std::to_string(y));
}
void press(int button) { xdotool("mousedown " + std::to_string(button)); }
void release(int button) { xdotool("mouseup " + std::to_string(button)); }
void click(int button) {
  press(button);
  release(button);
}
void key(const std::string &name) { xdotool("key " + name); }
void keyDown(const std::string &name) { xdotool("keydown " + name); }
void keyUp(const std::string &name) { xdotool("keyup " + name); }
void type(const std::string &text) { xdotool("type " + text); }

void locked(const std::function<void()> &work) {
  Fl::lock();
  work();
  Fl::unlock();
}

void onMain(const std::function<void()> &work) {
  MainTask task{work, {}};
  auto done = task.done.get_future();
  Fl::awake(runMainTask, &task);
  done.wait();
}

std::vector<unsigned char> pixels(int x, int y, int w, int h) {
  std::vector<unsigned char> rgb(static_cast<std::size_t>(w) * h * 3);
  onMain([&] {
    Fl::flush();
    stage->window->make_current();
    fl_read_image(rgb.data(), x, y, w, h);
  });
  return rgb;
}

// Browsers without a box of their own draw a down box.
Fl_Boxtype drawnBox(const Fl_Browser &browser) { return browser.box() ? browser.box() : FL_DOWN_BOX; }

int lineHeight(Fl_Browser &browser) {
  int height = 0;
  onMain([&] {
    fl_font(browser.textfont(), browser.textsize());
    height = fl_height();
  });
  return height;
}

int lineCentre(Fl_Browser &browser, int line) {
  const int height = lineHeight(browser);
  return browser.y() + Fl::box_dy(drawnBox(browser)) + (line - 1) * height + height / 2;
}

} // namespace screen

} // namespace pixlib
