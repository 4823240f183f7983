// The list and input widgets shown on the X display and used as a person
// does: xdotool moves, presses, drags and turns the wheel while FLTK's loop
// runs here; a second thread acts and reads the widgets under FLTK's lock.
#include "fl/browsers.h"

#include "screen.h"

// Before Xlib's headers, whose macros (None, Bool) clash with its names.
#include <gtest/gtest.h>

#include <FL/Fl.H>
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

namespace {

using namespace std::chrono_literals;
using namespace screen;

// Skips when there is no DISPLAY. Otherwise each test gets a fresh 420 by 320 window, and the
// widgets created between begin() and end() become its children and go with it in TearDown.
class ScreenTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display";
    window = std::make_unique<Fl_Window>(0, 0, 420, 320, "browsers");
  }
  void TearDown() override { window.reset(); }

  std::unique_ptr<Fl_Window> window;
};

// ---- ColResizeBrowser

class ColumnSeparators : public ScreenTest {
protected:
  // Returns early when the base skipped, since window is then null. Both browsers hold three lines
  // of three tab-separated columns, only top gets the widths list, and both enable their
  // separators.
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped())
      return;
    window->begin();
    top = new ColResizeBrowser(20, 20, 300, 120);
    bottom = new ColResizeBrowser(20, 160, 300, 120);
    window->end();
    for (ColResizeBrowser *b : {top, bottom}) {
      b->type(FL_HOLD_BROWSER);
      for (const char *line : {"alpha\tbeta\tgamma", "one\ttwo\tthree", "red\tgreen\tblue"})
        b->add(line);
    }
    top->column_widths(widths);
    top->showcolsep(1, true);
    bottom->showcolsep(1, true);
  }

  // The first three entries of the list the browser lays its columns out by.
  std::vector<int> shownWidths(ColResizeBrowser *b) {
    return std::vector<int>(b->column_widths(), b->column_widths() + 3);
  }

  // The browsers keep a pointer to this array, not a copy, so it must live as long as they do, and
  // a separator drag shows up in it.
  int widths[3] = {100, 80, 0};
  ColResizeBrowser *top = nullptr;
  ColResizeBrowser *bottom = nullptr;
};

// which_col_near_mouse gives the index of a separator within four pixels of the pointer, else -1.
// With widths 100 and 80, separator 0 answers from 96 to 104 and separator 1 from 176 to 184, and
// nothing answers above the browser.
TEST_F(ColumnSeparators, AreNearWithinFourPixelsInsideTheContent) {
  // Separators at 100 and 180 pixels right of the browser's x.
  const struct {
    int dx, dy, column;
  } cases[] = {{95, 40, -1},
               {96, 40, 0},
               {100, 40, 0},
               {103, 40, 0},
               {104, 40, 0},
               {105, 40, -1},
               {175, 40, -1},
               {176, 40, 1},
               {184, 40, 1},
               {185, 40, -1},
               {103, -5, -1} /* above the browser */,
               {250, 40, -1}};
  session(*window, [&] {
    for (const auto &c : cases) {
      SCOPED_TRACE("mouse at +" + std::to_string(c.dx) + ", +" + std::to_string(c.dy));
      move(top->x() + c.dx, top->y() + c.dy);
      // The lambda runs on the second thread, so the widget is read under FLTK's lock.
      locked([&] { EXPECT_EQ(top->which_col_near_mouse(), c.column); });
    }
  });
}

TEST_F(ColumnSeparators, DraggingSetsTheWidthAndPartnersShareTheList) {
  // Each browser names the other as partner, so the list set by a drag on either is shared.
  top->partner = bottom;
  bottom->partner = top;
  session(*window, [&] {
    const int y = top->y() + 40;
    const struct {
      int dx;
      std::vector<int> widths;
      const char *what;
    } steps[] = {{170, {100, 70, 0}, "left"},
                 {90, {100, 70, 0}, "left of the column's start: no change"},
                 {100, {100, 70, 0}, "on the column's start: no change"},
                 {101, {100, 2, 0}, "1 pixel past the column's start"},
                 {150, {100, 50, 0}, "right"}};
    // The drag starts on separator 1 at 180. While the button is held, the second width follows
    // the pointer (170 - 100 = 70) and stays put once the pointer reaches or passes its column's
    // start at 100.
    move(top->x() + 180, y);
    press();
    for (const auto &step : steps) {
      SCOPED_TRACE(step.what);
      move(top->x() + step.dx, y);
      locked([&] { EXPECT_EQ(shownWidths(top), step.widths); });
    }
    release();
    // After the release, the push has selected no line, and the partner holds the same array as
    // its list, whether read through ColResizeBrowser or through Fl_Browser.
    locked([&] {
      EXPECT_EQ(top->value(), 0) << "the push on a separator selects no line";
      EXPECT_EQ(bottom->column_widths(), widths);
      EXPECT_EQ(static_cast<Fl_Browser *>(bottom)->column_widths(), widths)
          << "the partner lays its columns out by the same list";
    });

    // The partner's drag moves the separators of both.
    const int by = bottom->y() + 40;
    // Separator 0 of the bottom browser is dragged from 100 to 130, so the first width becomes 130
    // and the second 50, keeping separator 1 at 180.
    move(bottom->x() + 100, by);
    press();
    move(bottom->x() + 130, by);
    release();
    locked([&] { EXPECT_EQ(shownWidths(top), (std::vector<int>{130, 50, 0})); });

    // Away from the separators the mouse drags nothing and selects lines.
    move(bottom->x() + 230, by);
    press();
    move(bottom->x() + 260, by);
    release();
    locked([&] {
      EXPECT_EQ(shownWidths(top), (std::vector<int>{130, 50, 0}));
      EXPECT_NE(bottom->value(), 0);
    });
  });
}

TEST_F(ColumnSeparators, TurnedOffTheBrowserIgnoresThem) {
  top->showcolsep(0, true);
  session(*window, [&] {
    const int y = lineCentre(*top, 2);
    move(top->x() + 100, y);
    locked([&] { EXPECT_EQ(top->which_col_near_mouse(), 0) << "the geometry still answers"; });
    press();
    move(top->x() + 140, y);
    release();
    locked([&] {
      EXPECT_EQ(shownWidths(top), (std::vector<int>{100, 80, 0}));
      EXPECT_EQ(top->value(), 2) << "the push went to the browser";
    });
  });
}

TEST_F(ColumnSeparators, LinesAreDrawnOnlyWhenAsked) {
  // Only top draws its separators; bottom gets the same widths with drawing turned off. Both use
  // red so that a pixel can tell a separator line apart.
  bottom->column_widths(widths);
  bottom->showcolsep(1, false);
  for (ColResizeBrowser *b : {top, bottom})
    b->colsepcolor(FL_RED);
  session(*window, [&] {
    // Below the last line, where only a separator can colour the content.
    auto at = [&](ColResizeBrowser *b, int dx) { return pixels(b->x() + dx, b->y() + 100, 1, 1); };
    const std::vector<unsigned char> red{255, 0, 0};
    EXPECT_EQ(at(top, 100), red);
    EXPECT_EQ(at(top, 180), red);
    EXPECT_NE(at(top, 140), red);
    EXPECT_NE(at(bottom, 100), red) << "separators that are not drawn";
    EXPECT_NE(at(bottom, 180), red);
  });
}

// ---- MyBrowser

std::vector<std::pair<int, int>> swaps;
// Records each call of swap_cb with the two lines it was given.
void noteSwap(int from, int to) { swaps.emplace_back(from, to); }

// MyBrowser keeps each line's value in values and gives the line a pointer into that vector as its
// data. A capacity of at least 10000 keeps these pointers valid as lines are added, since a vector
// that reallocates moves its elements. val(0) reads the selected line and gives 0 when none is
// selected.
TEST(MyBrowserValues, FollowTheLines) {
  MyBrowser browser(0, 0, 100, 100);
  EXPECT_EQ(browser.val(0), 0) << "nothing selected";
  void *data = browser._add("seven", 7);
  EXPECT_EQ(data, &browser.values.back());
  EXPECT_GE(browser.values.capacity(), 10000u) << "room for the lines' data pointers to stay put";
  browser._add("eight", 8);
  browser.select(1);
  EXPECT_EQ(browser.val(0), 7);
  EXPECT_EQ(browser.val(2), 8);
  // _clear empties the browser and releases the vector's storage; the next _add reserves it again.
  browser._clear();
  EXPECT_EQ(browser.size(), 0);
  EXPECT_EQ(browser.values.capacity(), 0u);
  browser._add("nine", 9);
  browser.select(1);
  EXPECT_EQ(browser.val(0), 9);
  EXPECT_GE(browser.values.capacity(), 10000u);
}

class LineDrags : public ScreenTest {
protected:
  // Four lines, one to four, carrying the values 10, 20, 30 and 40. swaps is global, so it is
  // cleared for each test.
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped())
      return;
    window->begin();
    browser = new MyBrowser(20, 20, 200, 200);
    window->end();
    for (int i = 0; i < 4; ++i)
      browser->_add(names[i], 10 * (i + 1));
    browser->swap_cb = noteSwap;
    swaps.clear();
  }

  std::vector<std::string> texts() {
    std::vector<std::string> all;
    for (int line = 1; line <= browser->size(); ++line)
      all.push_back(browser->text(line));
    return all;
  }
  std::vector<int> vals() {
    std::vector<int> all;
    for (int line = 1; line <= browser->size(); ++line)
      all.push_back(browser->val(line));
    return all;
  }

  const char *names[4] = {"one", "two", "three", "four"};
  MyBrowser *browser = nullptr;
};

TEST_F(LineDrags, CarryTheTextLineByLineAndLeaveTheValues) {
  const struct {
    int button;
    std::vector<int> path; // the lines the pointer passes, from the pushed one on
    std::vector<std::pair<int, int>> swaps;
    std::vector<int> dragFrom; // after each line of the path, then after the release
    std::vector<std::string> texts;
  } cases[] = {
      {1, {1, 2, 3}, {{1, 2}, {2, 3}}, {1, 2, 3, 0}, {"two", "three", "one", "four"}},
      {1, {3, 2, 1}, {{3, 2}, {2, 1}}, {3, 2, 1, 0}, {"three", "one", "two", "four"}},
      {3, {1, 2, 3}, {}, {0, 0, 0, 0}, {"one", "two", "three", "four"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE("button " + std::to_string(c.button) + " from line " + std::to_string(c.path.front()));
    swaps.clear();
    std::vector<int> dragFrom;
    session(*window, [&] {
      const int x = browser->x() + 40;
      move(x, lineCentre(*browser, c.path.front()));
      press(c.button);
      for (int line : c.path) {
        // Two pixels below the centre keeps the pointer inside the line, so even the first step is
        // a motion.
        move(x, lineCentre(*browser, line) + 2);
        locked([&] { dragFrom.push_back(browser->drag_from); });
      }
      release(c.button);
      locked([&] {
        dragFrom.push_back(browser->drag_from);
        EXPECT_EQ(texts(), c.texts);
        EXPECT_EQ(vals(), (std::vector<int>{10, 20, 30, 40}));
      });
    });
    EXPECT_EQ(swaps, c.swaps);
    EXPECT_EQ(dragFrom, c.dragFrom) << "the first step only records the line";
    // The same browser serves every case, so its texts are put back; the values never moved.
    for (int line = 1; line <= 4; ++line)
      browser->text(line, names[line - 1]);
  }
}

// Counts the widget callbacks the wheel triggers.
int wheelCallbacks = 0;
void noteWheelCallback(Fl_Widget *, void *) { ++wheelCallbacks; }

TEST_F(LineDrags, TheWheelMovesTheSelection) {
  browser->callback(noteWheelCallback);
  const struct {
    bool wheelCallback;
    int callbacks;
  } cases[] = {{true, 3}, {false, 0}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.wheelCallback ? "with the callback" : "without the callback");
    browser->wheel_cb = c.wheelCallback;
    browser->select(2);
    wheelCallbacks = 0;
    std::vector<int> selected;
    session(*window, [&] {
      move(browser->x() + 40, browser->y() + 150);
      for (int button : {5, 5, 4}) { // down, down, up
        click(button);
        locked([&] { selected.push_back(browser->value()); });
      }
    });
    EXPECT_EQ(selected, (std::vector<int>{3, 4, 3}));
    EXPECT_EQ(wheelCallbacks, c.callbacks);
  }
}

// ---- Fl_DND_Box

// A box that tells whether its callback ran from inside its own handling.
class WatchedBox : public Fl_DND_Box {
public:
  // Registers noteCall with the box itself as data.
  WatchedBox(int X, int Y, int W, int H) : Fl_DND_Box(X, Y, W, H) { callback(noteCall, this); }

  // Records every event and flags the time spent in Fl_DND_Box::handle, so a callback run from
  // inside it is marked fromHandle.
  int handle(int e) override {
    events.push_back(e);
    inHandle = true;
    const int result = Fl_DND_Box::handle(e);
    inHandle = false;
    return result;
  }

  struct Call {
    int event;
    std::string text;
    int length;
    bool fromHandle;
  };
  std::vector<Call> calls;
  std::vector<int> events;
  bool inHandle = false;

private:
  // Takes the event, its text and its length as the callback sees them at the moment of the call.
  static void noteCall(Fl_Widget *w, void *data) {
    auto *box = static_cast<WatchedBox *>(data);
    EXPECT_EQ(w, box);
    box->calls.push_back({box->event(), box->event_text(), box->event_length(), box->inHandle});
  }
};

// Starts a drag-and-drop of its text when dragged, as a file manager's icon
// would.
class DragSource : public Fl_Box {
public:
  DragSource(int X, int Y, int W, int H) : Fl_Box(FL_UP_BOX, X, Y, W, H, nullptr) {}
  std::string text;

  // Returning 1 for FL_PUSH makes FLTK send the following FL_DRAG here. The drag puts the text in
  // selection buffer 0 and starts a drag-and-drop with Fl::dnd.
  int handle(int e) override {
    if (e == FL_PUSH)
      return 1;
    if (e == FL_DRAG) {
      Fl::copy(text.data(), static_cast<int>(text.size()), 0);
      Fl::dnd();
      return 1;
    }
    return Fl_Box::handle(e);
  }
};

// The source spans 20 to 100 across and the box 200 to 350, so a drag ending at x 260 drops inside
// the box.
class Drops : public ScreenTest {
protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (IsSkipped())
      return;
    window->begin();
    source = new DragSource(20, 20, 80, 80);
    box = new WatchedBox(200, 20, 150, 150);
    window->end();
  }

  DragSource *source = nullptr;
  WatchedBox *box = nullptr;
};

// Each drop must give exactly one callback, as an FL_PASTE carrying the dropped text and its
// length, run after handle has returned. The box must also have seen enter, drag, release and
// paste events.
TEST_F(Drops, EachDropRunsTheCallbackOnceAfterThePaste) {
  const std::string texts[] = {"first drop", "second, longer drop"};
  std::vector<std::size_t> callsAfterDrop;
  session(*window, [&] {
    for (const std::string &text : texts) {
      onMain([&] { source->text = text; });
      move(60, 60);
      press();
      // The moves through 80 and 150 start the drag in the source and carry it out; 250 and 260
      // bring it over the box.
      for (int x : {80, 150, 250, 260})
        move(x, 80);
      release();
      // The callback count to wait for after this drop.
      const std::size_t expected = callsAfterDrop.size() + 1;
      EXPECT_TRUE(waitFor(
          [&] {
            bool called = false;
            locked([&] { called = box->calls.size() == expected; });
            return called;
          },
          5s));
      locked([&] { callsAfterDrop.push_back(box->calls.size()); });
    }
  });
  EXPECT_EQ(callsAfterDrop, (std::vector<std::size_t>{1, 2}));
  ASSERT_EQ(box->calls.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(box->calls[i].event, FL_PASTE);
    EXPECT_EQ(box->calls[i].text, texts[i]);
    EXPECT_EQ(box->calls[i].length, static_cast<int>(texts[i].size()));
    EXPECT_FALSE(box->calls[i].fromHandle) << "the callback runs after the paste was handled";
  }
  for (int e : {FL_DND_ENTER, FL_DND_DRAG, FL_DND_RELEASE, FL_PASTE})
    EXPECT_NE(std::find(box->events.begin(), box->events.end(), e), box->events.end()) << "event " << e;
}

// Puts the text in selection buffer 0 and asks FLTK to paste that buffer into the target.
void pasteInto(Fl_Widget &target, const std::string &text) {
  Fl::copy(text.data(), static_cast<int>(text.size()), 0);
  Fl::paste(target, 0);
}

// Waits until FLTK's loop has run the timeouts due now.
void waitForTimeouts() {
  // Set by a zero-delay timeout from within FLTK's loop, and read under the lock.
  bool ran = false;
  onMain([&] {
    Fl::add_timeout(
        0.0, [](void *flag) { *static_cast<bool *>(flag) = true; }, &ran);
  });
  EXPECT_TRUE(waitFor(
      [&] {
        bool seen = false;
        locked([&] { seen = ran; });
        return seen;
      },
      5s));
}

// Two pastes happen before the loop runs, and event_text ends as "two". FL_WHEN_RELEASE and
// FL_WHEN_CHANGED each give two callbacks; FL_WHEN_NEVER and FL_WHEN_ENTER_KEY give none. Every
// callback runs after handling and sees "two", the text of the later paste.
TEST_F(Drops, TwoPastesInARowLeaveTheSecondTextAndTwoCallbacks) {
  const struct {
    Fl_When when;
    std::size_t calls;
  } cases[] = {{FL_WHEN_RELEASE, 2}, {FL_WHEN_CHANGED, 2}, {FL_WHEN_NEVER, 0}, {FL_WHEN_ENTER_KEY, 0}};
  session(*window, [&] {
    for (const auto &c : cases) {
      SCOPED_TRACE("when " + std::to_string(c.when));
      onMain([&] {
        box->calls.clear();
        box->when(c.when);
        pasteInto(*box, "one");
        pasteInto(*box, "two");
      });
      waitForTimeouts();
      locked([&] {
        EXPECT_STREQ(box->event_text(), "two");
        EXPECT_EQ(box->calls.size(), c.calls);
        for (const auto &call : box->calls) {
          EXPECT_EQ(call.text, "two");
          EXPECT_FALSE(call.fromHandle);
        }
      });
    }
  });
}

// The box is pasted into and deleted within one onMain step, before any pending callback runs, so
// the counter must stay 0.
TEST_F(Drops, APendingCallbackDiesWithItsBox) {
  int calls = 0;
  session(*window, [&] {
    onMain([&] {
      window->begin();
      auto *doomed = new Fl_DND_Box(20, 200, 50, 50);
      window->end();
      doomed->callback([](Fl_Widget *, void *count) { ++*static_cast<int *>(count); }, &calls);
      pasteInto(*doomed, "never seen");
      delete doomed;
    });
    waitForTimeouts();
  });
  EXPECT_EQ(calls, 0);
}

} // namespace
} // namespace pixlib
