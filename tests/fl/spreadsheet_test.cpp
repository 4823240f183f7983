// The grid on the shared X display, driven as a person drives it: xdotool
// clicks, drags and keys on the shown window while the FLTK loop runs on the
// test's thread; what the grid shows is read back under FLTK's lock, and the
// screen's pixels from the X server.
#include "fl/spreadsheet.h"

#include "fl/sqltable.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>
#include <sqlite3.h>
// Xlib's macros (None, Bool...) come after GoogleTest.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace pixlib {
namespace {

using namespace std::chrono_literals;
using testing_support::commandOutput;

const std::string kXdotool = [] {
  const std::string path = commandOutput("command -v xdotool");
  return path.substr(0, path.find('\n'));
}();

bool succeeds(const std::string &command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

template <class Predicate> bool waitFor(Predicate done, std::chrono::milliseconds limit = 5s) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done())
      return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

// Runs `read` under FLTK's lock, as any thread but the loop's must.
template <class Read> auto onGui(Read read) {
  Fl::lock();
  struct Unlock {
    ~Unlock() { Fl::unlock(); }
  } unlock;
  return read();
}

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool operator==(const Rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
  bool operator!=(const Rect &o) const { return !(*this == o); }
};

std::ostream &operator<<(std::ostream &os, const Rect &r) {
  return os << "(" << r.x << ", " << r.y << ", " << r.w << "x" << r.h << ")";
}

// The grid with Fl_Table's cell geometry in reach of the tests.
class Grid : public Spreadsheet {
public:
  using Spreadsheet::Spreadsheet;

  Rect cell(int R, int C) {
    Rect r;
    find_cell(CONTEXT_CELL, R, C, r.x, r.y, r.w, r.h);
    return r;
  }
  Rect box() const { return {input->x(), input->y(), input->w(), input->h()}; }
  struct Selection {
    int top, left, bottom, right;
    bool operator==(const Selection &o) const {
      return top == o.top && left == o.left && bottom == o.bottom && right == o.right;
    }
  };
  Selection selection() {
    Selection s;
    get_selection(s.top, s.left, s.bottom, s.right);
    return s;
  }
};

std::ostream &operator<<(std::ostream &os, const Grid::Selection &s) {
  return os << "rows " << s.top << "-" << s.bottom << ", columns " << s.left << "-" << s.right;
}

// What a person does: moves the pointer, clicks, drags and presses keys on
// the grid's window, through the X server.
class Person {
public:
  explicit Person(Fl_Window *window) : window_(onGui([window] { return std::to_string(fl_xid(window)); })) {}

  void click(int x, int y, int button = 1) { move(x, y, " click " + std::to_string(button)); }
  void click(const Rect &r) { click(r.x + r.w / 2, r.y + r.h / 2); }
  // Pressed, moved half-way, moved on and released, with a pause before the
  // release so that the grid has seen the last move.
  void drag(int fromX, int fromY, int toX, int toY) {
    move(fromX, fromY, " mousedown 1");
    move((fromX + toX) / 2, (fromY + toY) / 2);
    move(toX, toY);
    std::this_thread::sleep_for(150ms);
    succeeds(kXdotool + " mouseup 1");
  }
  void key(const std::string &keys) { succeeds(kXdotool + " key " + keys); }
  void type(const std::string &text) { succeeds(kXdotool + " type " + text); }

private:
  void move(int x, int y, const std::string &then = "") {
    succeeds(kXdotool + " mousemove --window " + window_ + " " + std::to_string(x) + " " + std::to_string(y) + then);
  }

  std::string window_;
};

// The screen as the X server has it, through a connection of the test's own.
class Screen {
public:
  Screen() : display_(XOpenDisplay(nullptr)) {}
  ~Screen() {
    if (display_)
      XCloseDisplay(display_);
  }
  Screen(const Screen &) = delete;
  Screen &operator=(const Screen &) = delete;

  // The pixels (0xRRGGBB, row by row) of `r` in `window`'s coordinates.
  std::vector<std::uint32_t> pixels(::Window window, const Rect &r) {
    int rootX = 0, rootY = 0;
    ::Window child;
    const ::Window root = DefaultRootWindow(display_);
    XTranslateCoordinates(display_, window, root, r.x, r.y, &rootX, &rootY, &child);
    std::vector<std::uint32_t> out;
    XImage *image = XGetImage(display_, root, rootX, rootY, r.w, r.h, AllPlanes, ZPixmap);
    if (!image)
      return out;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x)
        out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return out;
  }

private:
  Display *display_;
};

bool isYellow(std::uint32_t p) { return (p >> 16 & 0xFF) > 200 && (p >> 8 & 0xFF) > 200 && (p & 0xFF) < 80; }
bool isWhite(std::uint32_t p) { return (p >> 16 & 0xFF) > 240 && (p >> 8 & 0xFF) > 240 && (p & 0xFF) > 240; }
bool isInk(std::uint32_t p) { return (p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF) < 384; }

// A window with one grid over an in-memory database, and the FLTK loop run
// on the test's thread while a person acts on another.
class SpreadsheetTest : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display (scripts/with-display)";
    ASSERT_FALSE(kXdotool.empty()) << "xdotool must be installed";
    sqlite3_open(":memory:", &db);
    exec("CREATE TABLE items(id INTEGER, price REAL, name TEXT, note TEXT)");
    exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60) "
         "INSERT INTO items SELECT i, i * 1.5, 'item ' || i, CASE WHEN i % 2 = 0 THEN NULL ELSE 'note ' || i END "
         "FROM n");
    table = std::make_unique<sqltable>(db, "SELECT id, price, name, note, id * 10 AS tens FROM items");
    window = new Fl_Window(600, 400, "spreadsheet");
    grid = new Grid(table.get(), 10, 10, 580, 380);
    window->end();
  }
  void TearDown() override {
    delete window;
    sqlite3_close(db);
  }

  void exec(const std::string &sql) { ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK); }

  // Shows the window and runs FLTK until `act` has run on a thread of its
  // own, then hides it.
  void session(const std::function<void(Person &)> &act) {
    Fl::lock();
    window->show();
    std::atomic<bool> done{false};
    std::thread person([&] {
      waitFor([&] { return onGui([&] { return window->shown() && window->visible() && !window->damage(); }); });
      Person p(window);
      act(p);
      done = true;
      Fl::awake();
    });
    while (!done)
      Fl::wait(0.1);
    person.join();
    window->hide();
    Fl::unlock();
  }

  ::Window xid() {
    return onGui([&] { return fl_xid(window); });
  }

  // Waits until FLTK has drawn all that changed.
  bool drawn() {
    return waitFor([&] { return onGui([&] { return !window->damage() && !grid->damage(); }); });
  }

  bool boxShown() {
    return onGui([&] { return grid->input->visible() != 0; });
  }

  sqlite3 *db = nullptr;
  std::unique_ptr<sqltable> table;
  Fl_Window *window = nullptr;
  Grid *grid = nullptr;
};

// Column widths come from the table's widths, 7 pixels a character and one
// to spare, but no column starts wider than 250.
TEST_F(SpreadsheetTest, LaysOutTheTableWithColumnsAtMost250Wide) {
  exec("CREATE TABLE wide(ninechars TEXT, thirtyfour TEXT, thirtyfive TEXT, forty TEXT, id INTEGER)");
  exec("INSERT INTO wide VALUES ('x', printf('%.34c', 'w'), printf('%.35c', 'w'), printf('%.40c', 'w'), 7)");
  sqltable wide(db, "SELECT * FROM wide");
  ASSERT_EQ(wide.width, (std::vector<std::int32_t>{9, 34, 35, 40, 4}));
  sqltable empty(db, "SELECT * FROM no_such_table");
  struct Layout {
    int rows, cols, rowHeight, rowHeader, colHeader;
    std::vector<int> widths;
  };
  auto layout = [&] {
    return onGui([&] {
      Layout l{grid->rows(), grid->cols(), grid->rows() ? grid->row_height(0) : 0, grid->row_header_width(),
               grid->col_header_height(), {}};
      for (int c = 0; c < grid->cols(); ++c)
        l.widths.push_back(grid->col_width(c));
      return l;
    });
  };
  session([&](Person &) {
    Layout items = layout();
    EXPECT_EQ(items.rows, 60);
    EXPECT_EQ(items.cols, 5);
    EXPECT_EQ(items.rowHeight, 20);
    EXPECT_EQ(items.rowHeader, 25);
    EXPECT_EQ(items.colHeader, 25);
    // Widths 4 (id: "60" counts 2 / 4 + 4), 5 (the name price), 7 ("item 60"), 7 ("note 59"), 4 (the name tens).
    EXPECT_EQ(items.widths, (std::vector<int>{35, 42, 56, 56, 35}));

    onGui([&] {
      grid->load(&wide);
      Fl::awake();
    });
    Layout capped = layout();
    EXPECT_EQ(capped.rows, 1);
    EXPECT_EQ(capped.cols, 5);
    EXPECT_EQ(capped.widths, (std::vector<int>{70, 245, 250, 250, 35}));

    onGui([&] {
      grid->load(&empty);
      Fl::awake();
    });
    Layout none = layout();
    EXPECT_EQ(none.rows, 0);
    EXPECT_EQ(none.cols, 0);
    EXPECT_EQ(onGui([&] { return grid->sqt; }), &empty);
  });
}

TEST_F(SpreadsheetTest, AClickOpensTheBoxOverTheCellWithAllItsTextSelected) {
  struct Case {
    int row, col;
    const char *text;
  };
  const Case clicks[] = {
      {2, 0, "3"},      {2, 1, "4.5"}, {2, 2, "item 3"},
      {1, 3, ""}, // SQL NULL
      {3, 4, "40"}, {0, 3, "note 1"},
  };
  session([&](Person &p) {
    for (const Case &c : clicks) {
      SCOPED_TRACE("cell " + std::to_string(c.row) + ", " + std::to_string(c.col));
      const Rect cell = onGui([&] { return grid->cell(c.row, c.col); });
      p.click(cell);
      ASSERT_TRUE(waitFor([&] { return boxShown() && onGui([&] { return grid->box(); }) == cell; }))
          << "box at " << onGui([&] { return grid->box(); }) << ", cell at " << cell;
      onGui([&] {
        EXPECT_STREQ(grid->input->value(), c.text);
        EXPECT_EQ(grid->input->position(), 0);
        EXPECT_EQ(grid->input->mark(), grid->input->size());
        EXPECT_EQ(grid->row_edit, c.row);
        EXPECT_EQ(grid->col_edit, c.col);
        EXPECT_EQ(Fl::focus(), grid->input);
        return 0;
      });
    }
    // What is typed replaces the selected text.
    p.type("xyz");
    EXPECT_TRUE(waitFor([&] { return onGui([&] { return std::string(grid->input->value()); }) == "xyz"; }));
  });
}

TEST_F(SpreadsheetTest, AClickOnAHeaderOrOutsideTheCellsClosesTheBox) {
  struct Case {
    const char *where;
    std::function<std::pair<int, int>()> point;
  };
  const Case closers[] = {
      {"a column header", [&] { return std::pair{grid->cell(0, 2).x + 20, grid->y() + 12}; }},
      {"a row header", [&] { return std::pair{grid->x() + 12, grid->cell(5, 0).y + 10}; }},
      {"right of the last column", [&] {
         const Rect last = grid->cell(0, 4);
         return std::pair{last.x + last.w + 30, last.y + 10};
       }},
  };
  session([&](Person &p) {
    for (const Case &c : closers) {
      SCOPED_TRACE(c.where);
      p.click(onGui([&] { return grid->cell(3, 2); }));
      ASSERT_TRUE(waitFor([&] { return boxShown(); }));
      const auto [x, y] = onGui(c.point);
      p.click(x, y);
      EXPECT_TRUE(waitFor([&] { return !boxShown(); }));
      EXPECT_TRUE(onGui([&] { return Fl::focus() == grid; })) << "the keyboard is back with the grid";
    }
  });
}

TEST_F(SpreadsheetTest, EnterInTheBoxClosesItAndTheTableKeepsItsText) {
  session([&](Person &p) {
    const Rect cell = onGui([&] { return grid->cell(2, 2); });
    p.click(cell);
    ASSERT_TRUE(waitFor([&] { return boxShown(); }));
    p.type("changed");
    p.key("Return");
    ASSERT_TRUE(waitFor([&] { return !boxShown(); }));
    onGui([&] {
      EXPECT_STREQ(grid->input->value(), "changed") << "the box keeps what was typed; nothing takes it";
      EXPECT_STREQ(table->getAsChar(2, 2), "item 3");
      EXPECT_EQ(Fl::focus(), grid);
      return 0;
    });
  });
}

// Enter on the grid itself opens the box over the current cell and hands
// the same key to the box, whose callback closes it again at once.
TEST_F(SpreadsheetTest, EnterOnTheGridOpensTheBoxAndHandsTheKeyOn) {
  session([&](Person &p) {
    p.click(onGui([&] { return grid->cell(4, 1); }));
    ASSERT_TRUE(waitFor([&] { return boxShown(); }));
    p.key("Return");
    ASSERT_TRUE(waitFor([&] { return !boxShown() && onGui([&] { return Fl::focus() == grid; }); }));
    p.key("Down");
    ASSERT_TRUE(waitFor([&] { return onGui([&] { return grid->selection(); }) == Grid::Selection{5, 1, 5, 1}; }));
    EXPECT_EQ(onGui([&] { return grid->row_edit; }), 4);

    p.key("Return");
    ASSERT_TRUE(waitFor([&] { return onGui([&] { return grid->row_edit == 5; }); }));
    std::this_thread::sleep_for(200ms); // for any later change to show
    onGui([&] {
      EXPECT_EQ(grid->col_edit, 1);
      EXPECT_STREQ(grid->input->value(), "9.0") << "the cell's text was put in the box";
      EXPECT_FALSE(grid->input->visible()) << "the Enter handed on closed it";
      EXPECT_EQ(grid->selection(), (Grid::Selection{5, 1, 5, 1}));
      return 0;
    });
  });
}

// Home alone takes the cursor to the first column of its row, as Fl_Table
// does; with the right Ctrl key held the grid goes to the first row as well.
TEST_F(SpreadsheetTest, RightCtrlAndHomeGoToTheFirstRow) {
  struct Case {
    const char *keys;
    bool toTop;
  };
  const Case cases[] = {{"Home", false}, {"Control_L+Home", false}, {"Control_R+Home", true}};
  session([&](Person &p) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.keys);
      const Rect top = onGui([&] { return grid->cell(0, 2); });
      for (int turn = 0; turn < 8; ++turn)
        p.click(top.x + 5, top.y + 50, 5); // the wheel, down
      ASSERT_TRUE(waitFor([&] { return onGui([&] { return grid->row_position(); }) > 3; }));
      const int first = onGui([&] { return grid->row_position(); });
      p.click(onGui([&] { return grid->cell(first + 5, 2); }));
      ASSERT_TRUE(waitFor([&] { return boxShown(); }));
      p.key("Return"); // closes the box, the keyboard goes back to the grid
      ASSERT_TRUE(waitFor([&] { return !boxShown() && onGui([&] { return Fl::focus() == grid; }); }));

      p.key(c.keys);
      const int row = c.toTop ? 0 : first + 5;
      EXPECT_TRUE(waitFor([&] { return onGui([&] { return grid->selection(); }) == Grid::Selection{row, 0, row, 0}; }))
          << onGui([&] { return grid->selection(); });
      EXPECT_EQ(onGui([&] { return grid->row_position(); }), c.toTop ? 0 : first);
    }
  });
}

TEST_F(SpreadsheetTest, TheOpenBoxFollowsItsCell) {
  struct Case {
    const char *what;
    std::function<void(Person &)> act;
  };
  const Case cases[] = {
      {"column 0 widened by dragging its edge in the header",
       [&](Person &p) {
         const Rect first = onGui([&] { return grid->cell(0, 0); });
         const int edge = first.x + first.w, header = onGui([&] { return grid->y() + 12; });
         p.drag(edge - 1, header, edge + 39, header);
       }},
      {"the grid scrolled with the wheel",
       [&](Person &p) {
         const Rect cell = onGui([&] { return grid->cell(3, 0); });
         for (int turn = 0; turn < 3; ++turn)
           p.click(cell.x + 5, cell.y + 5, 5);
       }},
  };
  session([&](Person &p) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.what);
      const Rect cell = onGui([&] { return grid->cell(3, 2); });
      p.click(cell);
      ASSERT_TRUE(waitFor([&] { return boxShown() && onGui([&] { return grid->box(); }) == cell; }));
      c.act(p);
      EXPECT_TRUE(waitFor([&] { return onGui([&] { return grid->cell(3, 2); }) != cell; })) << "the cell moved";
      const Rect moved = onGui([&] { return grid->cell(3, 2); });
      EXPECT_TRUE(waitFor([&] { return onGui([&] { return grid->box(); }) == moved; }))
          << "box at " << onGui([&] { return grid->box(); }) << ", cell at " << moved;
      EXPECT_TRUE(boxShown());
    }
  });
}

// The load keeps the box as it is.
TEST_F(SpreadsheetTest, LoadingAnotherTableLeavesTheBoxOpen) {
  sqltable other(db, "SELECT name, id FROM items WHERE id <= 10");
  session([&](Person &p) {
    const Rect cell = onGui([&] { return grid->cell(2, 1); });
    p.click(cell);
    ASSERT_TRUE(waitFor([&] { return boxShown(); }));
    onGui([&] {
      grid->load(&other);
      Fl::awake();
      return 0;
    });
    std::this_thread::sleep_for(200ms);
    onGui([&] {
      EXPECT_TRUE(grid->input->visible());
      EXPECT_STREQ(grid->input->value(), "4.5");
      EXPECT_EQ(grid->rows(), 10);
      EXPECT_EQ(grid->cols(), 2);
      return 0;
    });
    p.click(onGui([&] { return grid->cell(4, 0); }));
    EXPECT_TRUE(waitFor([&] { return onGui([&] { return std::string(grid->input->value()); }) == "item 5"; }));
  });
}

// An empty table has no cell 0, 0 for Enter to open: the box stays shut
// rather than read a cell that is not there.
TEST_F(SpreadsheetTest, EnterOnAnEmptyGridOpensNothing) {
  sqltable empty(db, "SELECT * FROM no_such_table");
  session([&](Person &p) {
    onGui([&] {
      grid->load(&empty);
      Fl::awake();
      return 0;
    });
    p.click(300, 200); // outside any cell: the keyboard goes to the grid
    ASSERT_TRUE(waitFor([&] { return onGui([&] { return Fl::focus() == grid; }); }));
    p.key("Return");
    p.key("Down");
    p.key("Return");
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(boxShown());
    EXPECT_STREQ(onGui([&] { return grid->input->value(); }), "");
  });
}

// Where ink lies in a cell's text area, by pixel columns counted from the
// cell's left edge.
struct Ink {
  int left = -1, right = -1;
  bool any() const { return left >= 0; }
};

class SpreadsheetLook : public SpreadsheetTest {
protected:
  std::vector<std::uint32_t> pixelsOf(const Rect &r) { return screen.pixels(xid(), r); }

  // The share of a cell's inside, away from its frame, for which `is` holds.
  double share(int R, int C, bool (*is)(std::uint32_t)) {
    const Rect cell = onGui([&] { return grid->cell(R, C); });
    const std::vector<std::uint32_t> pixels = pixelsOf({cell.x + 2, cell.y + 2, cell.w - 4, cell.h - 4});
    int count = 0;
    for (std::uint32_t p : pixels)
      count += is(p) ? 1 : 0;
    return pixels.empty() ? 0 : static_cast<double>(count) / pixels.size();
  }

  Ink inkOf(int R, int C) {
    const Rect cell = onGui([&] { return grid->cell(R, C); });
    const Rect inside{cell.x + 1, cell.y + 2, cell.w - 2, cell.h - 4};
    const std::vector<std::uint32_t> pixels = pixelsOf(inside);
    Ink ink;
    for (int x = 0; x < inside.w; ++x)
      for (int y = 0; y < inside.h; ++y)
        if (isInk(pixels[static_cast<std::size_t>(y * inside.w + x)])) {
          if (ink.left < 0)
            ink.left = x + 1;
          ink.right = x + 1;
        }
    return ink;
  }

  Screen screen;
};

TEST_F(SpreadsheetLook, TheSelectedBlockIsYellow) {
  session([&](Person &p) {
    // Binding selects the first cell.
    EXPECT_TRUE(waitFor([&] { return share(0, 0, isYellow) > 0.6; })) << share(0, 0, isYellow);
    EXPECT_GT(share(1, 0, isWhite), 0.6);

    const Rect from = onGui([&] { return grid->cell(1, 1); }), to = onGui([&] { return grid->cell(3, 2); });
    p.drag(from.x + 5, from.y + 5, to.x + 5, to.y + 5);
    ASSERT_TRUE(waitFor([&] { return onGui([&] { return grid->selection(); }) == Grid::Selection{1, 1, 3, 2}; }))
        << onGui([&] { return grid->selection(); });
    for (auto [R, C] : {std::pair{2, 1}, {3, 1}, {2, 2}, {3, 2}, {1, 2}})
      EXPECT_TRUE(waitFor([&] { return share(R, C, isYellow) > 0.6; })) << R << ", " << C;
    for (auto [R, C] : {std::pair{0, 0}, {4, 1}, {2, 0}, {2, 3}})
      EXPECT_GT(share(R, C, isWhite), 0.6) << R << ", " << C;
    // The click that began the drag opened the box over the first cell.
    EXPECT_EQ(onGui([&] { return grid->box(); }), from);
    EXPECT_LT(share(1, 1, isYellow), 0.1);
  });
}

// Text columns are drawn from the left, numbers from the right, 3 pixels in
// from the cell's edges and cut there.
TEST_F(SpreadsheetLook, TextsAreLeftAlignedAndNumbersRightAligned) {
  struct Case {
    int col;
    const char *kind;
    bool left;
  };
  const Case cases[] = {{0, "integer", false}, {1, "real", false}, {2, "text", true}, {4, "computed digits", true}};
  session([&](Person &) {
    for (const Case &c : cases) {
      SCOPED_TRACE(c.kind);
      const int cellWidth = onGui([&] { return grid->cell(6, c.col).w; });
      Ink ink;
      ASSERT_TRUE(waitFor([&] { return (ink = inkOf(6, c.col)).any(); }));
      const int leftGap = ink.left, rightGap = cellWidth - 1 - ink.right;
      const int nearGap = c.left ? leftGap : rightGap, farGap = c.left ? rightGap : leftGap;
      EXPECT_GE(nearGap, 3);
      EXPECT_LE(nearGap, 5);
      EXPECT_GT(farGap, nearGap + 3);
    }
    // Row 6 holds id 7, odd, so its note is there; row 5's is SQL NULL.
    EXPECT_TRUE(inkOf(6, 3).any());
    EXPECT_FALSE(inkOf(5, 3).any());
  });
}

// Row and column counts set past the table's own draw blank cells there
// instead of reading beyond the table.
TEST_F(SpreadsheetLook, CellsBeyondTheTableAreDrawnBlank) {
  session([&](Person &) {
    onGui([&] {
      grid->rows(62);
      grid->cols(6);
      grid->row_position(61);
      Fl::awake();
      return 0;
    });
    ASSERT_TRUE(drawn());
    ASSERT_TRUE(inkOf(59, 0).any()) << "the last row of the table is drawn";
    for (auto [R, C] : {std::pair{60, 0}, {61, 2}, {59, 5}})
      EXPECT_FALSE(inkOf(R, C).any()) << R << ", " << C;
  });
}

TEST_F(SpreadsheetLook, TextLongerThanItsColumnIsCutShortOfTheEdge) {
  exec("CREATE TABLE wide(t TEXT)");
  exec("INSERT INTO wide VALUES (printf('%.60c', 'W'))");
  sqltable wide(db, "SELECT * FROM wide");
  session([&](Person &) {
    onGui([&] {
      grid->load(&wide);
      grid->redraw();
      Fl::awake();
      return 0;
    });
    ASSERT_TRUE(drawn());
    const int cellWidth = onGui([&] { return grid->cell(0, 0).w; });
    ASSERT_EQ(cellWidth, 250);
    const Ink ink = inkOf(0, 0);
    EXPECT_GT(ink.right, 200);
    EXPECT_LE(ink.right, cellWidth - 4);
  });
}

} // namespace
} // namespace pixlib
