// The demo's window: the search-and-pick panel over a database, a queue of
// picked rows that is reordered by dragging, the queue in detail in a grid,
// and a box that searches for the text dropped or pasted on it.
#pragma once

#include "library_view.h"

#include "fl/browsers.h"
#include "fl/spreadsheet.h"
#include "fl/sqb.h"
#include "fl/sqltable.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Double_Window.H>

#include <memory>
#include <string>

struct sqlite3;

namespace music {

/// The panel's hooks take no arguments, so one window is shown at a time.
class LibraryWindow : public Fl_Double_Window {
public:
  /// Shows `view` of `db`, which the caller keeps open while the window lives.
  LibraryWindow(sqlite3 *db, LibraryView view, const std::string &title);
  ~LibraryWindow() override;
  LibraryWindow(const LibraryWindow &) = delete;
  LibraryWindow &operator=(const LibraryWindow &) = delete;

  /// Shows the window with the keyboard in the search box.
  void show() override;
  using Fl_Double_Window::show;

  /// Puts `text` in the search box and lists the rows it finds.
  void search(const std::string &text);

  pixlib::sqb *panel;
  Fl_Box *found;
  pixlib::MyBrowser *queue;
  Fl_Button *clearQueue;
  pixlib::Fl_DND_Box *dropBox;
  Fl_Button *paste;
  pixlib::Spreadsheet *details;

private:
  static void typed();
  static void picked();
  static void moved(int from, int to);
  static void dropped(Fl_Widget *, void *window);
  static void pasteClipboard(Fl_Widget *, void *window);
  static void clear(Fl_Widget *, void *window);

  void list(const std::string &text);
  void addSelectedRow();
  void showQueue();

  sqlite3 *db_;
  LibraryView view_;
  std::string listed_; // the search text of the rows shown
  std::unique_ptr<pixlib::sqltable> queued_;
};

} // namespace music
