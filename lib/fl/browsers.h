// List and input widgets: a browser with draggable column separators, a
// browser whose lines the user reorders by dragging, and an invisible box
// that takes drops and pastes.
#pragma once

#include <FL/Enumerations.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser.H>

#include <memory>
#include <vector>

namespace pixlib {

/// An Fl_Browser whose tab-separated columns are resized by dragging their
/// separators. The width list is shared, never copied: a partner browser
/// given the list after each drag step shows the same columns.
class ColResizeBrowser : public Fl_Browser {
public:
  ColResizeBrowser(int X, int Y, int W, int H, const char *L = nullptr);
  ~ColResizeBrowser() override;

  Fl_Color colsepcolor() const { return colsep_color; }
  void colsepcolor(Fl_Color c) { colsep_color = c; }

  int showcolsep() const { return colsep_on; }
  /// Turns the separators on (non-zero `val`: draggable) and chooses
  /// whether their lines are drawn. Traces `val` on the debug output.
  void showcolsep(int val, bool lines);

  int *column_widths() const { return col_widths; }
  /// Uses `w` (pixel widths ended by a 0 entry, kept by the caller) for the
  /// separators and for the browser's own column layout.
  void column_widths(int *w);

  void change_cursor(Fl_Cursor c);

  /// The first column whose right separator lies within 4 pixels of the
  /// mouse, or -1 (also when the mouse is outside the content area).
  int which_col_near_mouse();

  int handle(int e) override;

  /// Receives the width list after each drag step, and is redrawn.
  ColResizeBrowser *partner = nullptr;

protected:
  void draw() override;

private:
  Fl_Color colsep_color = FL_GRAY;
  int colsep_on = 0;
  Fl_Cursor last_cursor = FL_CURSOR_DEFAULT;
  int dragging = 0;
  int drag_col = 0;
  int *col_widths;
  int no_widths = 0;
  bool draw_lines = true;
};

/// An Fl_Browser (hold type) that keeps one integer per line. Dragging with
/// the left button carries a line's text along with the pointer, line by
/// line; the integers stay with their line numbers. The wheel moves the
/// selection.
class MyBrowser : public Fl_Browser {
public:
  MyBrowser(int X, int Y, int W, int H);
  ~MyBrowser() override;

  /// Appends a line showing `text` that keeps `value`; returns the line's
  /// data pointer, which points at the kept value. At most 10000 lines may
  /// be added between two _clear calls, since the data pointers point into
  /// storage reserved once for that many.
  void *_add(const char *text, int value);
  /// Removes every line and releases the values' storage.
  void _clear();
  /// The value of `line` (from 1); 0 means the selected line, and gives 0
  /// when none is selected.
  int val(int line);

  int handle(int e) override;

  std::vector<int> values;
  int drag_from = 0;
  /// Told of each step of a drag move: the line left and the line reached.
  void (*swap_cb)(int from, int to) = nullptr;
  /// Fire the widget's callback after the wheel moved the selection.
  bool wheel_cb = true;
};

/// An invisible box that accepts drag-and-drop and pastes. It keeps the
/// last text and runs its callback from the event loop once per paste,
/// after the paste has been handled; a callback still pending when the box
/// is destroyed never runs.
class Fl_DND_Box : public Fl_Box {
public:
  Fl_DND_Box(int X, int Y, int W, int H, const char *L = nullptr);
  ~Fl_DND_Box() override;

  int event() const { return evt; }
  const char *event_text() const { return evt_txt.get(); }
  int event_length() const { return evt_len; }

  /// Runs the callback of the box `v` with its own user data.
  static void callback_deferred(void *v);

  int handle(int e) override;

private:
  int evt = FL_NO_EVENT;
  std::unique_ptr<char[]> evt_txt;
  int evt_len = 0;
};

} // namespace pixlib
