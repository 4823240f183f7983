#include "library_window.h"

#include <FL/Fl.H>

#include <algorithm>
#include <utility>
#include <vector>

namespace music {

namespace {

// MyBrowser's lines point into storage that it reserves once for this many
// values, so the queue takes no more until it is cleared.
constexpr std::size_t kQueueCapacity = 10000;

constexpr int kNarrowestColumn = 100;
constexpr int kScrollbarRoom = 20;

// The window the hooks act on.
LibraryWindow *hooked = nullptr;

std::string foundText(std::size_t rows) {
  if (rows >= static_cast<std::size_t>(LibraryView::kMostRows))
    return "Showing the first " + std::to_string(rows) + " rows found.";
  if (rows == 0)
    return "Found no row.";
  return "Found " + std::to_string(rows) + (rows == 1 ? " row." : " rows.");
}

// The first line of a dropped text: a list of file names, or a paragraph,
// is searched for by its first line.
std::string firstLine(const char *text) {
  const std::string all = text ? text : "";
  return all.substr(0, all.find_first_of("\r\n"));
}

} // namespace

LibraryWindow::LibraryWindow(sqlite3 *db, LibraryView view, const std::string &title)
    : Fl_Double_Window(860, 620), db_(db), view_(std::move(view)),
      queued_(std::make_unique<pixlib::sqltable>(db, view_.pickedSql({}).c_str())) {
  copy_label(title.c_str());
  auto *help = new Fl_Box(10, 4, 840, 22,
                          "Type to search; Up and Down choose a row; Enter adds it to the queue; the right Ctrl key "
                          "toggles pick mode.");
  help->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
  help->labelsize(12);

  panel = new pixlib::sqb(10, 30, 540, 300);
  panel->db = db_;
  panel->idcol = 0;
  panel->showcols = view_.shownColumns();
  panel->on_key = typed;
  panel->on_enter = picked;
  // The columns share the list's width to begin with; the widths given
  // before the first load are kept, as dragged ones are.
  const int columns = static_cast<int>(panel->showcols.size());
  panel->widths.assign(columns - 1, std::max(kNarrowestColumn, (panel->list->w() - kScrollbarRoom) / columns));
  panel->widths.push_back(0);
  found = new Fl_Box(10, 332, 540, 20);
  found->align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);

  details = new pixlib::Spreadsheet(queued_.get(), 10, 378, 540, 232, "The queue in detail");
  details->align(FL_ALIGN_TOP_LEFT);

  queue = new pixlib::MyBrowser(560, 50, 290, 250);
  queue->label("Queue: drag a line to move it");
  queue->align(FL_ALIGN_TOP_LEFT);
  queue->swap_cb = moved;
  clearQueue = new Fl_Button(560, 305, 130, 25, "Clear the queue");
  clearQueue->callback(clear, this);

  dropBox = new pixlib::Fl_DND_Box(560, 378, 290, 192,
                                   "Drop some text here, or copy\nsome and press Paste:\nit is searched for.");
  // The box is invisible by itself; here it shows where to drop.
  dropBox->box(FL_BORDER_BOX);
  dropBox->color(fl_lighter(FL_BACKGROUND_COLOR));
  dropBox->labeltype(FL_NORMAL_LABEL);
  dropBox->callback(dropped, this);
  paste = new Fl_Button(560, 580, 290, 30, "Paste");
  paste->callback(pasteClipboard, this);
  end();

  hooked = this;
  list("");
}

LibraryWindow::~LibraryWindow() {
  if (hooked == this)
    hooked = nullptr;
}

void LibraryWindow::show() {
  Fl_Double_Window::show();
  // Typing goes to the search box from the start, whichever widget FLTK
  // would have chosen.
  panel->search->take_focus();
}

void LibraryWindow::search(const std::string &text) {
  panel->search->value(text.c_str());
  panel->typed = text;
  list(text);
}

void LibraryWindow::list(const std::string &text) {
  listed_ = text;
  panel->queries[0] = view_.searchSql(text);
  panel->load();
  found->copy_label(foundText(panel->results[0].size()).c_str());
}

void LibraryWindow::addSelectedRow() {
  if (panel->selrow < 0 || queue->values.size() >= kQueueCapacity)
    return;
  // One query runs, so list line n shows row n - 1 of its result.
  const std::vector<std::string> &row = panel->results[0][panel->selrow];
  // Cell texts are shown as they are, even those that begin with "@".
  queue->_add(("@." + row[1]).c_str(), panel->selid);
  queue->bottomline(queue->size());
  showQueue();
}

void LibraryWindow::showQueue() {
  auto table = std::make_unique<pixlib::sqltable>(db_, view_.pickedSql(queue->values).c_str());
  details->set_value_hide(); // the cell it showed may be gone
  details->load(table.get());
  queued_ = std::move(table);
  details->redraw();
}

// ---- Hooks and callbacks

void LibraryWindow::typed() {
  // Keys that leave the text as it was (Enter, or any key in pick mode)
  // keep the list as it is.
  if (hooked && hooked->panel->typed != hooked->listed_)
    hooked->list(hooked->panel->typed);
}

void LibraryWindow::picked() {
  if (hooked)
    hooked->addSelectedRow();
}

void LibraryWindow::moved(int from, int to) {
  // The browser moves the lines' texts but leaves their values in place:
  // the identifiers move along here, and the grid follows the new order.
  if (!hooked)
    return;
  std::vector<int> &ids = hooked->queue->values;
  std::swap(ids[from - 1], ids[to - 1]);
  hooked->showQueue();
}

void LibraryWindow::dropped(Fl_Widget *, void *window) {
  auto *w = static_cast<LibraryWindow *>(window);
  w->search(firstLine(w->dropBox->event_text()));
}

void LibraryWindow::pasteClipboard(Fl_Widget *, void *window) {
  Fl::paste(*static_cast<LibraryWindow *>(window)->dropBox, 1);
}

void LibraryWindow::clear(Fl_Widget *, void *window) {
  auto *w = static_cast<LibraryWindow *>(window);
  w->queue->_clear();
  w->showQueue();
}

} // namespace music
