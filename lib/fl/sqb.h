// A search-and-pick panel over SQLite queries: a search box, a column-header
// row and a list of the rows of up to ten queries, one after the other.
#pragma once

#include "fl/browsers.h"

#include <FL/Fl_Box.H>
#include <FL/Fl_Input.H>

#include <sqlite3.h>

#include <string>
#include <vector>

namespace pixlib {

class sqb;

/// The panel's search box: typing goes on here while Up and Down move the
/// list's selection; the right Ctrl key toggles pick mode.
class Fl_Inputc : public Fl_Input {
public:
  using Fl_Input::Fl_Input;
  int handle(int e) override;

  sqb *owner = nullptr;

private:
  void refreshLook();
};

/// The panel's result list: it reports selections to the panel and hands
/// the keyboard focus back to the search box.
class mbr : public ColResizeBrowser {
public:
  using ColResizeBrowser::ColResizeBrowser;
  int handle(int e) override;

  sqb *owner = nullptr;
};

/// The panel. The host opens the database, fills in `db`, `idcol`,
/// `showcols`, `queries` and the hooks, and calls `load`. The three children
/// are made in the group that is current at construction and belong to it.
class sqb : public Fl_Box {
public:
  using Hook = void (*)();

  sqb(int X, int Y, int W, int H);
  int handle(int e) override;

  /// Runs the non-empty queries in index order and refills the header and
  /// the list; the row selected before, found again by its identifier in
  /// the same query's result, is selected again, else line 1.
  void load();

  /// Reads the list's selection into `selrow`, `indexsq` and `selid`, calls
  /// `on_select` and returns the column-1 text of the selected row; the
  /// empty text when no row is selected. Selecting the separator line counts
  /// as selecting the row shown right below it; with no row below, as
  /// selecting none.
  const char *mbselvs();

  Hook on_key = nullptr;
  Hook on_select = nullptr;
  Hook on_enter = nullptr;
  Hook on_enter_none = nullptr;
  sqlite3 *db = nullptr;
  /// Per query, per row, per column: every cell text of the last load.
  std::vector<std::vector<std::vector<std::string>>> results;
  ColResizeBrowser *header = nullptr;
  mbr *list = nullptr;
  /// The column widths shared by header and list, ended by a 0 entry.
  std::vector<int> widths;
  int idcol = -1;
  int indexsq = 0;
  int selrow = -1;
  int selid = -1;
  std::vector<std::string> showcols;
  std::vector<std::string> colnames;
  /// 1 integer, 2 real, 3 text.
  std::vector<int> coltypes;
  std::vector<std::string> colformats;
  std::vector<std::string> queries;
  std::vector<std::string> lastqueries;
  Fl_Inputc *search = nullptr;
  bool locked = false;
  std::string typed;

private:
  void runQuery(int q);
  void fitWidths();
  void reselect();
  int firstLineOf(int q) const;
};

} // namespace pixlib
