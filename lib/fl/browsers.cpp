/*
 * Three FLTK widgets. ColResizeBrowser lets the user drag column separators, editing the caller's
 * width array in place and passing it on to a partner browser. MyBrowser keeps an int for each
 * line, moves lines by dragging and steps the selection with the wheel. Fl_DND_Box takes drops,
 * copies their text and runs its callback later from the event loop.
 */
#include "fl/browsers.h"

#include "text/stringf.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>

#include <cstdlib>
#include <cstring>
#include <string>

namespace pixlib {

// ---- ColResizeBrowser -------------------------------------------------------

ColResizeBrowser::ColResizeBrowser(int X, int Y, int W, int H, const char *L)
    : Fl_Browser(X, Y, W, H, L), col_widths(&no_widths) {}

ColResizeBrowser::~ColResizeBrowser() = default;

void ColResizeBrowser::showcolsep(int val, bool lines) {
  colsep_on = val;
  dbg("\n");
  dbg("val");
  dbg(": ");
  dbg(val);
  draw_lines = lines;
}

// The array is kept, not copied, and ends at its first 0 width; drags write new widths straight
// into it.
void ColResizeBrowser::column_widths(int *w) {
  col_widths = w;
  Fl_Browser::column_widths(w);
}

void ColResizeBrowser::change_cursor(Fl_Cursor c) {
  if (c == last_cursor)
    return;
  fl_cursor(c, FL_BLACK, FL_WHITE);
  last_cursor = c;
}

// The column whose right edge is within 4 pixels of the mouse, else -1: with x() at 10 and widths
// 50, 80, 0 the edges fall at 60 and 140, so a mouse at 57 gives 0.
int ColResizeBrowser::which_col_near_mouse() {
  int X, Y, W, H;
  bbox(X, Y, W, H);
  if (!Fl::event_inside(X, Y, W, H))
    return -1;
  // Separators sit on the scrolled content, so the mouse is moved onto it.
  const int mouse = Fl::event_x() + hposition();
  int separator = x();
  for (int col = 0; col_widths[col]; ++col) {
    separator += col_widths[col];
    if (std::abs(separator - mouse) <= 4)
      return col;
  }
  return -1;
}

void ColResizeBrowser::draw() {
  Fl_Browser_::draw();
  if (!colsep_on)
    return;
  int X, Y, W, H;
  bbox(X, Y, W, H);
  fl_color(colsep_color);
  // Edges are drawn where they appear on screen, so the scroll offset is taken off.
  int separator = x() - hposition();
  for (int col = 0; col_widths[col]; ++col) {
    separator += col_widths[col];
    if (separator > X && separator < X + W && draw_lines)
      fl_line(separator, Y, separator, Y + H - 1);
  }
}

int ColResizeBrowser::handle(int e) {
  if (!colsep_on)
    return Fl_Browser_::handle(e);
  switch (e) {
  case FL_MOVE:
    change_cursor(which_col_near_mouse() >= 0 ? FL_CURSOR_WE : FL_CURSOR_DEFAULT);
    if (!dragging)
      Fl_Browser_::handle(e);
    return 1;
  case FL_PUSH: {
    const int col = which_col_near_mouse();
    if (col >= 0) {
      // The browser must not see this push, or it would select a line.
      dragging = 1;
      drag_col = col;
      change_cursor(FL_CURSOR_DEFAULT);
      return 1;
    }
    return dragging || Fl_Browser_::handle(e) ? 1 : 0;
  }
  case FL_DRAG: {
    if (!dragging)
      return Fl_Browser_::handle(e) ? 1 : 0;
    // The width runs from the column's left edge to the mouse: with x() at 10, column 0 50 wide
    // and the mouse at 200 unscrolled, column 1 becomes 140.
    int start = 0;
    for (int col = 0; col < drag_col && col_widths[col]; ++col)
      start += col_widths[col];
    const int width = Fl::event_x() + hposition() - x() - start;
    if (width > 0) {
      col_widths[drag_col] = width == 1 ? 2 : width;
      redraw();
      // The partner gets the same array, and Fl::check repaints it while the drag goes on.
      if (partner) {
        partner->column_widths(col_widths);
        partner->redraw();
        Fl::check();
      }
    }
    return 1;
  }
  case FL_RELEASE:
  case FL_LEAVE:
    dragging = 0;
    change_cursor(FL_CURSOR_DEFAULT);
    Fl_Browser_::handle(e);
    return 1;
  case FL_ENTER:
    if (!dragging)
      Fl_Browser_::handle(e);
    return 1;
  default:
    return dragging || Fl_Browser_::handle(e) ? 1 : 0;
  }
}

// ---- MyBrowser --------------------------------------------------------------

MyBrowser::MyBrowser(int X, int Y, int W, int H) : Fl_Browser(X, Y, W, H) {
  type(FL_HOLD_BROWSER);
  has_scrollbar(Fl_Browser_::VERTICAL_ALWAYS);
}

MyBrowser::~MyBrowser() = default;

// Each line's data points at its value in `values`; the first add reserves 10000 slots, so up to
// that many adds leave earlier addresses in place.
void *MyBrowser::_add(const char *text, int value) {
  if (values.capacity() == 0)
    values.reserve(10000);
  values.push_back(value);
  add(text, &values.back());
  return data(size());
}

void MyBrowser::_clear() {
  std::vector<int>().swap(values);
  clear();
}

int MyBrowser::val(int line) {
  if (line == 0)
    line = value();
  if (line == 0)
    return 0;
  return *static_cast<int *>(data(line));
}

int MyBrowser::handle(int e) {
  const int handled = Fl_Browser_::handle(e);
  switch (e) {
  case FL_RELEASE:
    drag_from = 0;
    return handled;
  // The first drag step with button 1 held only records the selected line; each later step onto
  // another line tells swap_cb, swaps the two texts and follows the moved line, so it travels with
  // the mouse.
  case FL_DRAG: {
    const int selected = value();
    if (!(Fl::event_state() & FL_BUTTON1) || selected == drag_from)
      return handled;
    if (drag_from == 0) {
      drag_from = selected;
      return 1;
    }
    if (swap_cb)
      swap_cb(drag_from, selected);
    const std::string moved = text(drag_from);
    text(drag_from, text(selected));
    text(selected, moved.c_str());
    drag_from = selected;
    return handled;
  }
  case FL_MOUSEWHEEL:
    if (Fl::belowmouse() == this) {
      select(value() + Fl::event_dy());
      if (wheel_cb)
        do_callback(this, user_data());
    }
    return handled;
  default:
    return handled;
  }
}

// ---- Fl_DND_Box -------------------------------------------------------------

Fl_DND_Box::Fl_DND_Box(int X, int Y, int W, int H, const char *L) : Fl_Box(X, Y, W, H, L) {
  box(FL_NO_BOX);
  labeltype(FL_NO_LABEL);
  clear_visible_focus();
}

Fl_DND_Box::~Fl_DND_Box() {
  // A callback scheduled by a paste must not run on the freed box.
  Fl::remove_timeout(callback_deferred, this);
}

void Fl_DND_Box::callback_deferred(void *v) {
  auto *box = static_cast<Fl_DND_Box *>(v);
  box->do_callback(box, box->user_data());
}

int Fl_DND_Box::handle(int e) {
  switch (e) {
  // Accepting these lets FLTK go on to deliver the drop as FL_PASTE; evt keeps the last one.
  case FL_DND_ENTER:
  case FL_DND_DRAG:
  case FL_DND_LEAVE:
  case FL_DND_RELEASE:
    evt = e;
    return 1;
  case FL_PASTE: {
    evt = FL_PASTE;
    evt_len = Fl::event_length();
    // The copy is NUL-terminated, since FLTK's event text is only meant to be read during the
    // event.
    evt_txt.reset(new char[evt_len + 1]);
    if (evt_len > 0)
      std::memcpy(evt_txt.get(), Fl::event_text(), evt_len);
    evt_txt[evt_len] = '\0';
    // The callback runs from the event loop, where it may open a modal
    // window or delete widgets without pulling the paste from under FLTK.
    if (callback() && (when() & (FL_WHEN_CHANGED | FL_WHEN_RELEASE)))
      Fl::add_timeout(0.0, callback_deferred, this);
    return 1;
  }
  default:
    return Fl_Box::handle(e);
  }
}

} // namespace pixlib
