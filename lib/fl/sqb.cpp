/*
 * Builds a search-and-pick panel: a search box, then a header browser, then the result list, laid
 * out from top to bottom. The header and list are partners, so a column drag in either moves both,
 * and the list's horizontal scrollbar scrolls both. load runs each non-empty query, adds one
 * tab-separated line per row to the list, and keeps the cell texts in results. firstLineOf and
 * mbselvs map list lines back to a query and row, allowing for the separator line before query 1's
 * rows. The search box keeps the keyboard: the list hands focus back after each event. In the box,
 * Up, Down, Enter and the right Ctrl key move, report or lock the selection.
 */
#include "fl/sqb.h"

#include "text/stringf.h"

#include <FL/Fl.H>
#include <FL/Fl_Scrollbar.H>

#include <algorithm>
#include <cstdlib>

namespace pixlib {

namespace {

// Browser format codes: small, colour 73, and "@." to end the codes, so a
// name that begins with "@" is shown as it is.
const char *const kTextHeading = "@s@C73@.";
const char *const kNumberHeading = "@s@r@C73@.";
// Cell texts are data: the codes end before each one.
const char *const kPlainCell = "@.";
// Between the rows of the first query and the others: "Composição" in
// Windows-1252.
const char *const kSeparatorLine = "@B80@b@cCompos\xE7\xE3o";

// FLTK has no event of this number: the search box only refreshes its look.
constexpr int kRefreshLook = 577;

// The width given to each column that has no width yet.
constexpr int kNewColumnWidth = 120;

// Tab-separated `cells` of the shown columns, each after `prefixes` (one per
// column, or one for all), with a tab at the end.
std::string browserLine(const std::vector<std::string> &cells, const std::vector<bool> &shown,
                        const std::vector<std::string> &prefixes) {
  std::string line;
  bool first = true;
  for (std::size_t i = 0; i < cells.size(); ++i) {
    if (!shown[i])
      continue;
    if (!first)
      line += '\t';
    first = false;
    // One prefix serves every column; otherwise prefix i goes with cell i. For example, cells a,
    // b, c with shown true, false, true and prefix "@." give "@.a\t@.c\t".
    line += prefixes.size() == 1 ? prefixes[0] : prefixes[i];
    line += cells[i];
  }
  return line + '\t';
}

// The header has no scrollbar of its own. Because this callback replaces the list's own scrollbar
// callback, it must scroll the list too.
void scrollHeaderWithList(Fl_Widget *bar, void *panel) {
  auto *p = static_cast<sqb *>(panel);
  const int position = static_cast<int>(static_cast<Fl_Scrollbar *>(bar)->value());
  p->list->hposition(position);
  p->header->hposition(position);
}

} // namespace

// ---- The panel ----------------------------------------------------------------

sqb::sqb(int X, int Y, int W, int H) : Fl_Box(X, Y, W, H), queries(10), lastqueries(10) {
  header = new ColResizeBrowser(X, Y + 20, W, 20);
  header->has_scrollbar(0);
  header->showcolsep(1, true);
  list = new mbr(X, Y + 40, W, H - 40);
  list->type(FL_HOLD_BROWSER);
  list->showcolsep(1, false);
  // Set both ways, so dragging a separator in either browser updates the other.
  header->partner = list;
  list->partner = header;
  search = new Fl_Inputc(X, Y, W, 20);
  search->owner = this;
  list->owner = this;
  list->hscrollbar.callback(scrollHeaderWithList, this);
}

int sqb::handle(int e) { return Fl_Box::handle(e); }

void sqb::load() {
  // Remembers the queries this load ran, so separator counting follows the lines actually in the
  // list even if queries changes later.
  lastqueries = queries;
  // One slot per query, kept empty for skipped queries, so slot indices match query indices.
  results.assign(queries.size(), {});
  colnames.clear();
  colformats.clear();
  coltypes.clear();
  list->clear();
  header->clear();
  for (std::size_t q = 0; q < queries.size(); ++q)
    if (!queries[q].empty())
      runQuery(static_cast<int>(q));
  fitWidths();
  reselect();
}

void sqb::runQuery(int q) {
  // The separator goes just before query 1's rows, and only when query 1 is run.
  if (q == 1)
    list->add(kSeparatorLine);
  sqlite3_stmt *statement = nullptr;
  sqlite3_prepare_v2(db, queries[q].c_str(), -1, &statement, nullptr);
  const int n = sqlite3_column_count(statement);
  colnames.resize(n);
  coltypes.resize(n);
  colformats.resize(n);
  std::vector<bool> shown(n);
  for (int i = 0; i < n; ++i) {
    colnames[i] = sqlite3_column_name(statement, i);
    const char *declared = sqlite3_column_decltype(statement, i);
    const std::string type = declared ? toLower(declared) : "expression";
    int code = 3;
    // The real check comes later, so a type naming both kinds counts as real. Any other type, and
    // an expression with no declared type, is text (3).
    if (containsAny(type, {"bool", "int"}, false))
      code = 1;
    if (containsAny(type, {"real", "float", "double"}, false))
      code = 2;
    coltypes[i] = code;
    colformats[i] = code == 3 ? kTextHeading : kNumberHeading;
    shown[i] = std::find(showcols.begin(), showcols.end(), colnames[i]) != showcols.end();
  }
  // Only the first query that runs sets the header line.
  if (header->size() == 0)
    header->add(browserLine(colnames, shown, colformats).c_str());
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::vector<std::string> row(n);
    for (int i = 0; i < n; ++i)
      if (const unsigned char *text = sqlite3_column_text(statement, i))
        row[i] = reinterpret_cast<const char *>(text);
    list->add(browserLine(row, shown, {kPlainCell}).c_str());
    results[q].push_back(std::move(row));
  }
  sqlite3_finalize(statement);
}

void sqb::fitWidths() {
  // Widths already there, dragged or from an earlier load, are kept.
  if (!widths.empty())
    widths.pop_back();
  widths.resize(showcols.size() - 1, kNewColumnWidth);
  widths.push_back(0);
  // Both browsers keep this pointer, so a drag in one changes the very numbers the other draws.
  // After any change in the vector's size, data() has to be passed again, as it is here.
  list->column_widths(widths.data());
  header->column_widths(widths.data());
}

void sqb::reselect() {
  const int saved = selid;
  selid = -1;
  if (saved >= 0 && idcol >= 0) {
    const auto &rows = results[indexsq];
    for (std::size_t r = 0; r < rows.size(); ++r) {
      // The saved identifier is looked for only in query indexsq's rows.
      if (std::atoi(rows[r][idcol].c_str()) == saved) {
        list->select(firstLineOf(indexsq) + static_cast<int>(r));
        selid = saved;
        return;
      }
    }
  }
  if (!results[indexsq].empty()) {
    list->select(1);
    dbg("\n");
    dbg("indexsq");
    dbg(": ");
    dbg(indexsq);
  }
}

int sqb::firstLineOf(int q) const {
  int line = 1;
  for (int i = 0; i < q; ++i)
    line += static_cast<int>(results[i].size());
  if (q >= 1 && !lastqueries[1].empty())
    ++line; // the separator line
  return line;
}

const char *sqb::mbselvs() {
  // list->value() is 0 when no line is selected, which gives selrow -1.
  selrow = list->value() - 1;
  selid = -1;
  if (selrow < 0)
    return "";
  int line = selrow + 1;
  if (!lastqueries[1].empty() && line == firstLineOf(1) - 1)
    ++line; // the separator stands for the row below it
  for (std::size_t q = 0; q < results.size(); ++q) {
    const int first = firstLineOf(static_cast<int>(q));
    if (line < first || line >= first + static_cast<int>(results[q].size()))
      continue;
    indexsq = static_cast<int>(q);
    const std::vector<std::string> &row = results[q][line - first];
    if (idcol >= 0)
      selid = std::atoi(row[idcol].c_str());
    if (on_select)
      on_select();
    // The returned text is column 1, the second column.
    return row[1].c_str();
  }
  selrow = -1; // the separator with no row below it
  return "";
}

// ---- The search box -------------------------------------------------------------

void Fl_Inputc::refreshLook() {
  // While focused the box gets the raised look, and Fl::check shows it at once.
  if (Fl::focus() == this) {
    if (box() != FL_PLASTIC_UP_BOX) {
      box(FL_PLASTIC_UP_BOX);
      redraw();
      Fl::check();
    }
  } else {
    box(FL_DOWN_BOX);
    redraw();
  }
  // Yellow marks pick mode.
  const Fl_Color shade = owner->locked ? FL_YELLOW : FL_WHITE;
  if (color() != shade) {
    color(shade);
    redraw();
  }
}

int Fl_Inputc::handle(int e) {
  // Fl_Input sees the event first, and the look is refreshed on every event, including
  // kRefreshLook.
  const int handled = Fl_Input::handle(e);
  refreshLook();
  if (e != FL_KEYBOARD)
    return handled;
  sqb &panel = *owner;
  // Up and Down move the list only while it is active, that is while not locked, and are always
  // consumed.
  switch (Fl::event_key()) {
  case FL_Up:
    if (panel.list->active())
      panel.list->select(panel.list->value() - 1);
    panel.mbselvs();
    return 1;
  case FL_Down:
    if (panel.list->active())
      panel.list->select(panel.list->value() + 1);
    panel.mbselvs();
    return 1;
  default:
    break;
  }
  // Kept while unlocked, so the text typed before locking comes back on unlocking.
  if (!panel.locked)
    panel.typed = value();
  // Any key event while the right Ctrl key is down toggles pick mode. Locking puts the selected
  // row's text in the box.
  if (Fl::event_key(FL_Control_R)) {
    panel.locked = !panel.locked;
    if (panel.locked) {
      panel.list->deactivate();
      value(panel.mbselvs());
    } else {
      panel.list->activate();
      value(panel.typed.c_str());
    }
    return 1;
  }
  panel.mbselvs();
  // Enter calls on_enter_none or on_enter, depending on whether a row is selected.
  if (Fl::event_key(FL_Enter) && panel.selrow == -1 && panel.on_enter_none)
    panel.on_enter_none();
  if (Fl::event_key(FL_Enter) && panel.selrow != -1 && panel.on_enter)
    panel.on_enter();
  if (panel.on_key)
    panel.on_key();
  return Fl::event_key() == FL_Enter ? 1 : handled;
}

// ---- The result list ------------------------------------------------------------

int mbr::handle(int e) {
  const int handled = ColResizeBrowser::handle(e);
  // A release reports the selection and refreshes the search box's look.
  if (e == FL_RELEASE) {
    owner->mbselvs();
    owner->search->handle(kRefreshLook);
    return 1;
  }
  // Swallows the second click of a double click.
  if (e == FL_PUSH && Fl::event_clicks() == 1)
    return 1;
  if (Fl::focus() == this) {
    // The user keeps typing in the search box.
    owner->search->take_focus();
    owner->search->handle(kRefreshLook);
    return 1;
  }
  return handled;
}

} // namespace pixlib
