/*
 * Shows an sqltable in an Fl_Table, drawing every part through draw_cell and reacting to clicks
 * and keys through the table's own callback. The constructor makes a hidden Fl_Input child and
 * then calls load, which sets the counts, headers and column widths. Each redraw begins with
 * CONTEXT_STARTPAGE, which caches the selection so the cells drawn after it are compared against
 * that cache. Clicks and Enter on a cell reach event_callback2, which opens the box through
 * start_editing. done_editing and set_value_hide close it again, and CONTEXT_RC_RESIZE keeps it
 * over its cell while rows or columns are resized.
 */
#include "fl/spreadsheet.h"

#include "fl/sqltable.h"
#include "text/stringf.h"
#include "ui_trace.h"

#include <FL/Fl.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>

#include <algorithm>
#include <string>

namespace pixlib {
namespace {

// Used both as the row header's width and as the column header's height.
constexpr int kHeaderSize = 25;
constexpr int kRowHeight = 20;
// Pixels per character of the table's column widths, and the most a column
// starts with however long its texts.
constexpr long long kCharacterWidth = 7;
constexpr long long kWidestColumn = 250;
constexpr int kTextInset = 3;
constexpr int kFontSize = 12;

void drawHeader(const char *text, Fl_Align align, Fl_Color color, int X, int Y, int W, int H) {
  fl_font(FL_HELVETICA_BOLD, kFontSize);
  fl_push_clip(X, Y, W, H);
  fl_draw_box(FL_THIN_UP_BOX, X, Y, W, H, color);
  fl_color(FL_BLACK);
  fl_draw(text, X, Y, W, H, align, nullptr, 1);
  fl_pop_clip();
}

// Does nothing while the grid is not inside a window.
void showDefaultCursor(Fl_Widget *inside) {
  if (Fl_Window *window = inside->window())
    window->cursor(FL_CURSOR_DEFAULT, FL_BLACK, FL_WHITE);
}

} // namespace

Spreadsheet::Spreadsheet(sqltable *t, int X, int Y, int W, int H, const char *L) : Fl_Table(X, Y, W, H, L) {
  callback(&event_callback, this);
  // The callback also fires when nothing changed, so a second click on the same cell still reaches
  // event_callback2.
  when(FL_WHEN_NOT_CHANGED | when());
  // Made while the grid is the current group, which adopts it.
  input = new Fl_Input(W / 2, H / 2, 0, 0);
  input->hide();
  input->callback(&input_cb, this);
  // Enter fires the box's callback even on unchanged text, so Enter always closes the box.
  input->when(FL_WHEN_ENTER_KEY_ALWAYS);
  // Closes the grid as a group, so widgets made after it are not added to the grid.
  end();
  load(t);
}

Spreadsheet::~Spreadsheet() = default;

void Spreadsheet::rows(int n) { Fl_Table::rows(n); }

void Spreadsheet::cols(int n) { Fl_Table::cols(n); }

void Spreadsheet::load(sqltable *t) {
  sqt = t;
  colcount = static_cast<std::int32_t>(t->names.size());
  rowcount = t->nrows;
  row_header(1);
  row_header_width(kHeaderSize);
  row_resize(1);
  rows(rowcount);
  row_height_all(kRowHeight);
  col_header(1);
  col_header_height(kHeaderSize);
  col_resize(1);
  cols(colcount);
  set_selection(0, 0, 0, 0);
  for (int c = 0; c < colcount; ++c)
    col_width(c, static_cast<int>(std::min(kCharacterWidth * (t->width[c] + 1LL), kWidestColumn)));
}

void Spreadsheet::draw_cell(TableContext context, int R, int C, int X, int Y, int W, int H) {
  // The counts can be changed apart from the table: what lies beyond it is
  // drawn empty.
  const bool inTable = R >= 0 && R < rowcount && C >= 0 && C < colcount;
  switch (context) {
  // The selection is read once per redraw, and every cell drawn after it compares against these
  // cached bounds.
  case CONTEXT_STARTPAGE: {
    int top, left, bottom, right;
    get_selection(top, left, bottom, right);
    s_top = top;
    s_left = left;
    s_bottom = bottom;
    s_right = right;
    break;
  }
  case CONTEXT_ROW_HEADER:
    // Rows are numbered from 1 on screen.
    drawHeader(std::to_string(R + 1).c_str(), FL_ALIGN_CENTER, row_header_color(), X, Y, W, H);
    break;
  case CONTEXT_COL_HEADER:
    drawHeader(C < colcount ? sqt->names[C].c_str() : "", FL_ALIGN_LEFT, col_header_color(), X, Y, W, H);
    break;
  case CONTEXT_CELL: {
    // The open box covers this cell, so painting the cell would draw over the box.
    if (R == row_edit && C == col_edit && input->visible())
      break; // under the box
    const bool selected = s_top <= R && R <= s_bottom && s_left <= C && C <= s_right;
    fl_draw_box(FL_THIN_UP_BOX, X, Y, W, H, selected ? FL_YELLOW : FL_WHITE);
    // Cells beyond the table still get their background, only without text.
    if (!inTable)
      break;
    fl_push_clip(X + kTextInset, Y + kTextInset, W - 2 * kTextInset, H - 2 * kTextInset);
    fl_color(FL_BLACK);
    fl_font(FL_HELVETICA, kFontSize);
    // Text columns are aligned left and numeric ones right.
    const Fl_Align align = sqt->type[C] == sqltable::textColumn ? FL_ALIGN_LEFT : FL_ALIGN_RIGHT;
    fl_draw(sqt->getAsChar(C, R), X + kTextInset, Y + kTextInset, W - 2 * kTextInset, H - 2 * kTextInset, align,
            nullptr, 1);
    fl_pop_clip();
    break;
  }
  // On a row or column resize the open box follows its cell. The box is resized only when the cell
  // really moved.
  case CONTEXT_RC_RESIZE: {
    if (!input->visible())
      break;
    int x, y, w, h;
    find_cell(CONTEXT_TABLE, row_edit, col_edit, x, y, w, h);
    if (x != input->x() || y != input->y() || w != input->w() || h != input->h())
      input->resize(x, y, w, h);
    break;
  }
  default:
    break;
  }
}

void Spreadsheet::start_editing(int R, int C) {
  // Nothing to show for a cell the table does not have (Enter on an empty
  // grid reports cell 0, 0).
  if (R < 0 || R >= rowcount || C < 0 || C >= colcount)
    return;
  row_edit = R;
  col_edit = C;
  int x, y, w, h;
  find_cell(CONTEXT_CELL, R, C, x, y, w, h);
  input->resize(x, y, w, h);
  const char *text = sqt->getAsChar(C, R);
  input->value(text ? text : "");
  // Selects all of the text, so typing replaces it.
  input->position(0, input->size());
  input->show();
  input->take_focus();
}

void Spreadsheet::done_editing() {
  // Taken first, so the grid gets the keys whether or not the box was open.
  take_focus();
  if (input->visible()) {
    input->hide();
    showDefaultCursor(this);
  }
}

void Spreadsheet::set_value_hide() {
  input->hide();
  showDefaultCursor(this);
}

void Spreadsheet::input_cb(Fl_Widget *, void *v) { static_cast<Spreadsheet *>(v)->set_value_hide(); }

void Spreadsheet::event_callback(Fl_Widget *, void *v) { static_cast<Spreadsheet *>(v)->event_callback2(); }

void Spreadsheet::event_callback2() {
  const int R = callback_row();
  const int C = callback_col();
  // A click on a header or outside the cells only closes the box.
  switch (callback_context()) {
  case CONTEXT_ROW_HEADER:
  case CONTEXT_COL_HEADER:
  case CONTEXT_TABLE:
    done_editing();
    break;
  case CONTEXT_CELL:
    // Closes any open box before opening one on the clicked cell.
    if (Fl::event() == FL_PUSH) {
      done_editing();
      start_editing(R, C);
    } else if (Fl::event() == FL_KEYBOARD) {
      // Right Ctrl with Home jumps to row 0 of the current column. The Enter check below still
      // runs for this key.
      if (Fl::event_key(FL_Control_R) && Fl::event_key(FL_Home)) {
        done_editing();
        set_selection(0, C, 0, C);
        row_position(0);
      }
      const char *text = Fl::event_text();
      detail::traceFromUi("\nm " + std::string(text));
      // Enter's event text starts with a carriage return.
      if (text[0] == '\r') {
        done_editing();
        set_selection(R, C, R, C);
        start_editing(R, C);
        input->handle(Fl::event());
      }
    }
    break;
  default:
    break;
  }
}

} // namespace pixlib
