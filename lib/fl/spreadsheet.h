// A grid that shows one query result, with an in-place box for looking at a
// cell's text.
#pragma once

#include <FL/Fl_Table.H>

#include <cstdint>

class Fl_Input;
class Fl_Widget;

namespace pixlib {

class sqltable;

/// Shows an sqltable: numbered rows, the result's column names as column
/// headers, the selected block in yellow. A click in a cell, or Enter on it,
/// opens a text box over the cell with its text selected; Enter in the box,
/// a click in a header or outside the cells closes it again. What is typed
/// in the box is dropped: the table is only shown, never changed.
class Spreadsheet : public Fl_Table {
public:
  /// Binds the grid to `t`, which the caller keeps alive while it is bound.
  Spreadsheet(sqltable *t, int X, int Y, int W, int H, const char *L = nullptr);
  ~Spreadsheet() override;

  /// Binds the grid to `t` and lays it out anew; an open box stays open.
  void load(sqltable *t);
  void draw_cell(TableContext context, int R = 0, int C = 0, int X = 0, int Y = 0, int W = 0, int H = 0) override;
  /// Opens the box over cell (R, C) with the cell's text, all selected.
  void start_editing(int R, int C);
  /// Gives the keyboard back to the grid and closes the box if it is open.
  void done_editing();
  /// Closes the box; its text goes nowhere.
  void set_value_hide();
  /// The box's callback; `v` is the grid.
  static void input_cb(Fl_Widget *w, void *v);
  /// The grid's callback; `v` is the grid.
  static void event_callback(Fl_Widget *w, void *v);
  /// Reacts to a click or a key that the grid reports through its callback.
  void event_callback2();
  void rows(int n) override;
  void cols(int n) override;
  using Fl_Table::cols;
  using Fl_Table::rows;

  std::int32_t colcount = 0;
  std::int32_t rowcount = 0;
  sqltable *sqt = nullptr;
  /// The in-place box, a child of the grid.
  Fl_Input *input = nullptr;
  /// The cell last opened in the box.
  std::int32_t row_edit = 0, col_edit = 0;
  /// The selected block as read when the last redraw began.
  std::int32_t s_left = 0, s_top = 0, s_right = 0, s_bottom = 0;
};

} // namespace pixlib
