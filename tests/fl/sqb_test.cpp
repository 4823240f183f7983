// The search-and-pick panel over a real SQLite database, shown on the X
// display and used by a person through xdotool while FLTK's loop runs here.
#include "fl/sqb.h"

#include "screen.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/x.H>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pixlib {


namespace {

using namespace screen;
using testing_support::TempDir;

// Two tables: people has an INTEGER key, a REAL and a nullable TEXT, so each column kind appears;
// the two teams sort by title in the reverse of their id order.
const char *const kSchema = R"(
  CREATE TABLE people (id INTEGER PRIMARY KEY, name TEXT, height REAL, note TEXT);
  CREATE TABLE teams (id INTEGER, title TEXT);
)";
// Each reselect case runs this again, so the DELETEs first clear what the previous case inserted
// or removed. Row 2's name begins with '@', so the list can be checked for drawing it as typed,
// and rows 2 and 4 have a NULL note.
const char *const kData = R"(
  DELETE FROM people;
  DELETE FROM teams;
  INSERT INTO people VALUES (1, 'Alice', 1.62, 'tall'), (2, '@bold', 1.70, NULL), (3, 'Carol', 1.55, 'x'),
                            (4, 'Dave', 1.80, NULL);
  INSERT INTO teams VALUES (10, 'Reds'), (11, 'Blues');
)";
const char *const kPeople = "SELECT id, name, height, note FROM people ORDER BY id";
// Ordered by title, so Blues (11) comes before Reds (10).
const char *const kTeams = "SELECT id, title FROM teams ORDER BY title";
// A query that prepares and runs but yields no rows.
const char *const kNoTeams = "SELECT id, title FROM teams WHERE id < 0";

// Lines of the list for the data above, with the identifier and the name or
// title shown.
const std::vector<std::string> kPeopleLines = {"@.1\t@.Alice\t", "@.2\t@.@bold\t", "@.3\t@.Carol\t", "@.4\t@.Dave\t"};
// Each cell starts with "@.", which ends FLTK's format codes, so the text after it is drawn as it
// stands.
const std::vector<std::string> kTeamLines = {"@.11\t@.Blues\t", "@.10\t@.Reds\t"};
// The line the list puts between the first query's rows and the second's, compared as it stands.
const std::string kSeparator = "@B80@b@cCompos\xE7\xE3o";

// Every hook appends its name here, so a test can compare both which hooks ran and their order;
// SetUp and the cases clear it.
std::vector<std::string> hookLog;
void noteKey() { hookLog.push_back("key"); }
void noteSelect() { hookLog.push_back("select"); }
void noteEnter() { hookLog.push_back("enter"); }
void noteEnterNone() { hookLog.push_back("enter-none"); }

// Joins lists of expected lines, as in kPeopleLines + kTeamLines.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class Panel : public ::testing::Test {
protected:
  void SetUp() override {
    if (!std::getenv("DISPLAY"))
      GTEST_SKIP() << "needs an X display";
    fl_open_display(); // the browsers measure their lines with the display's fonts
    // The database lives in the fixture's temporary folder and gets the schema, then the data.
    ASSERT_EQ(sqlite3_open((dir / "panel.db").c_str(), &db), SQLITE_OK);
    exec(kSchema);
    exec(kData);
    // The panel is made between the window's construction and end(), so FLTK makes it a child that
    // the window deletes; hence the raw pointer.
    window = std::make_unique<Fl_Window>(0, 0, 480, 400, "panel");
    panel = new sqb(10, 10, 460, 200);
    window->end();
    panel->db = db;
    panel->idcol = 0;
    // Only shown columns that a query returns appear: people gives id and name, teams id and
    // title.
    panel->showcols = {"id", "name", "title"};
    panel->on_key = noteKey;
    panel->on_select = noteSelect;
    panel->on_enter = noteEnter;
    panel->on_enter_none = noteEnterNone;
    hookLog.clear();
  }
  // The window, and with it the panel holding db, goes before the connection is closed.
  void TearDown() override {
    window.reset();
    sqlite3_close(db);
  }

  void exec(const std::string &sql) {
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sql;
  }

  // The panel has ten query slots; unused ones stay empty strings.
  void setQueries(const std::vector<std::string> &texts) {
    panel->queries.assign(10, "");
    std::copy(texts.begin(), texts.end(), panel->queries.begin());
  }

  // Browser lines are numbered from 1.
  static std::vector<std::string> lines(Fl_Browser *browser) {
    std::vector<std::string> all;
    for (int line = 1; line <= browser->size(); ++line)
      all.push_back(browser->text(line));
    return all;
  }

  // Clicks the middle of the first column of list line `line`.
  void clickLine(int line) {
    // 60 pixels is half of the 120-pixel starting column width, so the click lands in the id cell.
    move(panel->list->x() + 60, lineCentre(*panel->list, line));
    click();
  }

  void clickSearchBox() {
    move(panel->search->x() + 100, panel->search->y() + 10);
    click();
  }

  TempDir dir;
  sqlite3 *db = nullptr;
  std::unique_ptr<Fl_Window> window;
  sqb *panel = nullptr;
};

// ---- Loading

TEST_F(Panel, ShowsTheRowsOfEachQueryInTurn) {
  // "@s" small, "@r" right-aligned for the integer id, "@C" a colour, "@." the end of codes; name
  // is text, so it has no "@r".
  const std::string peopleHeader = "@s@r@C73@.id\t@s@C73@.name\t";
  // The separator line appears only when the second slot holds a query, even one yielding no rows.
  // A third query after an empty second adds its rows with no separator, and a query that fails to
  // prepare adds nothing.
  const struct {
    const char *what;
    std::vector<std::string> queries;
    std::vector<std::string> lines;
    std::optional<std::string> header;
  } cases[] = {
      {"the first query alone", {kPeople}, kPeopleLines, peopleHeader},
      {"a second query",
       {kPeople, kTeams},
       kPeopleLines + std::vector<std::string>{kSeparator} + kTeamLines,
       peopleHeader},
      {"a second query without rows",
       {kPeople, kNoTeams},
       kPeopleLines + std::vector<std::string>{kSeparator},
       peopleHeader},
      {"a third query after an empty second", {kPeople, "", kTeams}, kPeopleLines + kTeamLines, peopleHeader},
      {"a query that does not prepare", {"SELEC broken", "", kTeams}, kTeamLines, std::nullopt},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    setQueries(c.queries);
    panel->load();
    EXPECT_EQ(lines(panel->list), c.lines);
    if (c.header) {
      EXPECT_EQ(lines(panel->header), std::vector<std::string>{*c.header});
    }
    // lastqueries records the slots that load ran.
    EXPECT_EQ(panel->lastqueries, panel->queries);
  }
}

TEST_F(Panel, KeepsEveryCellAsText) {
  setQueries({kPeople, kTeams});
  panel->load();
  // One entry per slot, ten here, each a list of rows of cell texts.
  ASSERT_EQ(panel->results.size(), 10u);
  ASSERT_EQ(panel->results[0].size(), 4u);
  // The REAL 1.70 comes back as SQLite's text "1.7".
  EXPECT_EQ(panel->results[0][1], (std::vector<std::string>{"2", "@bold", "1.7", ""})) << "NULL is the empty text";
  EXPECT_EQ(panel->results[1], (std::vector<std::vector<std::string>>{{"11", "Blues"}, {"10", "Reds"}}));
  EXPECT_EQ(panel->colnames, (std::vector<std::string>{"id", "title"})) << "those of the last query run";
}

TEST_F(Panel, TypesColumnsByTheirDeclaredType) {
  // Declared types cover integer, real, text and untyped columns, and "REAL INTEGER", which is
  // typed as integer below.
  exec("CREATE TABLE kinds (a INTEGER, b REAL INTEGER, c TEXT, d BOOLEAN, e DOUBLE PRECISION, f FLOAT,"
       " g VARCHAR(10), h, i BIGINT, j \"Real\")");
  exec("INSERT INTO kinds VALUES (1, 2, 'three', 1, 5.0, 6.0, 'seven', 8, 9, 10.0)");
  setQueries({"SELECT a, b, c, d, e, f, g, h, i, j, a + 1 AS k FROM kinds"});
  panel->showcols = {"a", "b", "k", "not a column"};
  panel->load();
  EXPECT_EQ(panel->colnames, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k"}));
  // 1 is integer, 2 real and 3 text: b's "REAL INTEGER" is integer, and the untyped h and computed
  // k are text.
  EXPECT_EQ(panel->coltypes, (std::vector<int>{1, 2, 3, 1, 2, 2, 3, 3, 1, 2, 3}));
  for (std::size_t i = 0; i < panel->coltypes.size(); ++i)
    EXPECT_EQ(panel->colformats[i], panel->coltypes[i] == 3 ? "@s@C73@." : "@s@r@C73@.") << panel->colnames[i];
  // The header shows only the shown columns that exist, in the query's order; "not a column" is
  // dropped.
  EXPECT_EQ(lines(panel->header), std::vector<std::string>{"@s@r@C73@.a\t@s@r@C73@.b\t@s@C73@.k\t"});
  // List cells carry only "@.", with no alignment; k is a + 1 = 2.
  EXPECT_EQ(lines(panel->list), std::vector<std::string>{"@.1\t@.2\t@.2\t"});
}

// ---- Column widths

TEST_F(Panel, HeaderAndListShareDraggedWidthsAcrossLoads) {
  setQueries({kPeople, kTeams});
  panel->load();
  // One width of 120 per shown column, then the 0 that ends an FLTK column_widths array.
  EXPECT_EQ(panel->widths, (std::vector<int>{120, 120, 0}));
  session(*window, [&] {
    ColResizeBrowser *header = panel->header;
    const int headerY = header->y() + 10;
    // The header's first separator is at its left edge plus 120; dragging it 30 pixels right makes
    // the first column 150.
    move(header->x() + 120, headerY);
    press();
    move(header->x() + 150, headerY);
    release();
    locked([&] {
      EXPECT_EQ(panel->widths, (std::vector<int>{150, 120, 0}));
      // Both browsers point at the panel's one widths array, so a drag on either changes both.
      EXPECT_EQ(panel->list->column_widths(), panel->widths.data());
    });

    // The list's separators are not drawn but are dragged all the same.
    const int listY = lineCentre(*panel->list, 2);
    // After the first drag the second separator sits at 150 + 120 = 270; moving it to 250 leaves
    // the second column 100.
    move(panel->list->x() + 270, listY);
    press();
    move(panel->list->x() + 250, listY);
    release();
    locked([&] {
      EXPECT_EQ(panel->widths, (std::vector<int>{150, 100, 0}));
      EXPECT_EQ(header->column_widths(), panel->widths.data());
    });
  });

  panel->load();
  EXPECT_EQ(panel->widths, (std::vector<int>{150, 100, 0})) << "dragged widths survive a load";
  panel->showcols = {"id", "name", "title", "height"};
  panel->load();
  // A newly shown column is added at 120 after the kept widths; below, fewer columns cut the array
  // and keep the first width.
  EXPECT_EQ(panel->widths, (std::vector<int>{150, 100, 120, 0}));
  panel->showcols = {"id", "name"};
  panel->load();
  EXPECT_EQ(panel->widths, (std::vector<int>{150, 0}));
  EXPECT_EQ(panel->header->column_widths(), panel->widths.data());
  EXPECT_EQ(panel->list->column_widths(), panel->widths.data());
}

TEST_F(Panel, TheHeaderScrollsSidewaysWithTheList) {
  // Six columns of 120 pixels, 720 in all, exceed the 460-pixel list, so the horizontal scrollbar
  // appears.
  setQueries({"SELECT id, name, height, note, name AS n2, name AS n3 FROM people"});
  panel->showcols = {"id", "name", "height", "note", "n2", "n3"};
  panel->load();
  session(*window, [&] {
    int arrowX = 0, arrowY = 0;
    locked([&] {
      const Fl_Scrollbar &bar = panel->list->hscrollbar;
      ASSERT_TRUE(bar.visible()) << "five columns of 120 pixels are wider than the list";
      // The centre of the bar's right-hand arrow, a square as wide as the bar is high at its end.
      arrowX = bar.x() + bar.w() - bar.h() / 2;
      arrowY = bar.y() + bar.h() / 2;
    });
    auto header = [&] { return pixels(panel->header->x(), panel->header->y(), panel->header->w(), 20); };
    const auto headerBefore = header();
    move(arrowX, arrowY);
    click();
    click();
    EXPECT_NE(header(), headerBefore) << "the column names moved";
    locked([&] {
      const int position = static_cast<int>(panel->list->hscrollbar.value());
      EXPECT_GT(position, 0);
      // The header must take the list's hposition, which is what moves its column names.
      EXPECT_EQ(panel->list->hposition(), position);
      EXPECT_EQ(panel->header->hposition(), position);
    });
  });
}

// ---- Selection

TEST_F(Panel, ReselectsTheRowByItsIdentifierAfterAReload) {
  // Lines: people 1 to 4 (Alice, @bold, Carol, Dave), the separator, then
  // the teams Blues (11) and Reds (10).
  const struct {
    const char *what;
    int clicked;
    int selid, indexsq; // of the clicked row
    std::string change;
    int lineAfter, selidAfter;
    // Whether load prints "\nindexsq: " and the clicked row's query index when that row's
    // identifier is gone.
    bool traced;
  } cases[] = {
      {"a row of the first query moved down", 3, 3, 0, "INSERT INTO people VALUES (0, 'Zed', 2.0, NULL)", 4, 3, false},
      {"a row of the second query moved down", 7, 10, 1, "INSERT INTO teams VALUES (12, 'Aces')", 8, 10, false},
      {"a row that is gone", 4, 4, 0, "DELETE FROM people WHERE id = 4", 1, -1, true},
      {"a row whose result is left empty", 7, 10, 1, "DELETE FROM teams", 0, -1, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Restores four people and two teams, undoing the previous case's change.
    exec(kData);
    setQueries({kPeople, kTeams});
    panel->load();
    hookLog.clear();
    session(*window, [&] {
      clickLine(c.clicked);
      locked([&] {
        // selrow counts lines from 0, the separator line included.
        EXPECT_EQ(panel->selrow, c.clicked - 1);
        EXPECT_EQ(panel->selid, c.selid);
        EXPECT_EQ(panel->indexsq, c.indexsq);
        EXPECT_EQ(hookLog, std::vector<std::string>{"select"});
        EXPECT_EQ(Fl::focus(), panel->search) << "the keyboard stays with the search box";
        EXPECT_EQ(panel->search->box(), FL_PLASTIC_UP_BOX);
      });
      std::string trace;
      onMain([&] {
        // The change and the reload go through onMain, and stdout is captured around load alone so
        // only its trace is compared.
        exec(c.change);
        testing::internal::CaptureStdout();
        panel->load();
        trace = testing::internal::GetCapturedStdout();
      });
      locked([&] {
        EXPECT_EQ(panel->list->value(), c.lineAfter);
        EXPECT_EQ(panel->selid, c.selidAfter);
        EXPECT_EQ(hookLog, std::vector<std::string>{"select"}) << "reselecting calls no hook";
      });
      EXPECT_EQ(trace, c.traced ? "\nindexsq: " + std::to_string(c.indexsq) : "");
    });
  }
}

TEST_F(Panel, TheSeparatorStandsForTheRowBelowIt) {
  const struct {
    const char *what;
    const char *second;
    int selrow, selid;
    std::optional<int> indexsq; // none: as before
    const char *picked;
  } cases[] = {{"a row below", kTeams, 4, 11, 1, "Blues"}, {"no row below", kNoTeams, -1, -1, std::nullopt, ""}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    setQueries({kPeople, c.second});
    panel->load();
    const int indexsqBefore = panel->indexsq;
    session(*window, [&] {
      clickLine(5);
      locked([&] {
        EXPECT_EQ(panel->list->value(), 5);
        EXPECT_EQ(panel->selrow, c.selrow);
        EXPECT_EQ(panel->selid, c.selid);
        // With no row below, indexsq is expected to be what it was before the click.
        EXPECT_EQ(panel->indexsq, c.indexsq.value_or(indexsqBefore));
        EXPECT_STREQ(panel->mbselvs(), c.picked);
      });
    });
  }
}

TEST_F(Panel, UpAndDownInTheSearchBoxMoveTheListSelection) {
  setQueries({kPeople, kTeams});
  panel->load();
  const struct {
    const char *key;
    int line, selrow, selid, indexsq;
  } steps[] = {
      {"Down", 2, 1, 2, 0},
      {"Down", 3, 2, 3, 0},
      {"Down", 4, 3, 4, 0},
      {"Down", 5, 4, 11, 1} /* separator */,
      {"Down", 6, 5, 11, 1},
      {"Down", 7, 6, 10, 1},
      {"Down", 7, 6, 10, 1} /* the last line */,
      {"Up", 6, 5, 11, 1},
      {"Up", 5, 4, 11, 1},
      {"Up", 4, 3, 4, 0},
      {"Up", 3, 2, 3, 0},
      {"Up", 2, 1, 2, 0},
      {"Up", 1, 0, 1, 0},
      {"Up", 1, 0, 1, 0} /* line 1: stays */,
  };
  session(*window, [&] {
    clickSearchBox();
    hookLog.clear();
    for (const auto &step : steps) {
      SCOPED_TRACE(std::string(step.key) + " to line " + std::to_string(step.line));
      key(step.key);
      locked([&] {
        EXPECT_EQ(panel->list->value(), step.line);
        EXPECT_EQ(panel->selrow, step.selrow);
        EXPECT_EQ(panel->selid, step.selid);
        EXPECT_EQ(panel->indexsq, step.indexsq);
        EXPECT_EQ(Fl::focus(), panel->search);
      });
    }
  });
  // One select per key, the two that did not move included, and no key hook.
  EXPECT_EQ(hookLog, std::vector<std::string>(std::size(steps), "select")) << "no key hook for Up and Down";
}

TEST_F(Panel, KeysInTheSearchBoxCallTheHooks) {
  setQueries({kPeople});
  panel->load();
  session(*window, [&] {
    clickSearchBox();
    // With a line selected, a letter calls select then key, and Return puts enter between them.
    // With none, Return calls enter-none instead and a letter calls only key.
    const struct {
      const char *what;
      std::function<void()> before;
      const char *key;
      std::vector<std::string> hooks;
    } cases[] = {
        {"a letter", [] {}, "a", {"select", "key"}},
        {"Enter on a selected line", [] {}, "Return", {"select", "enter", "key"}},
        {"Enter with no line selected", [&] { panel->list->deselect(); }, "Return", {"enter-none", "key"}},
        {"a letter with no line selected", [] {}, "b", {"key"}},
    };
    for (const auto &c : cases) {
      SCOPED_TRACE(c.what);
      onMain([&] {
        // Runs on the FLTK side, so the deselect is done before the key is sent.
        c.before();
        hookLog.clear();
      });
      key(c.key);
      locked([&] { EXPECT_EQ(hookLog, c.hooks); });
    }
    locked([&] {
      // typed collects letters only; the Returns add nothing.
      EXPECT_EQ(panel->typed, "ab");
      EXPECT_STREQ(panel->search->value(), "ab");
    });
  });
}

TEST_F(Panel, RightCtrlTogglesPickMode) {
  setQueries({kPeople});
  panel->load();
  session(*window, [&] {
    clickSearchBox();
    type("ab");
    // In pick mode the list is inactive, the box turns yellow and shows the selected row's name,
    // and typed keeps the earlier letters.
    auto expectMode = [&](bool picking, const char *shown) {
      locked([&] {
        EXPECT_EQ(panel->locked, picking);
        EXPECT_EQ(panel->list->active() != 0, !picking);
        EXPECT_EQ(panel->search->color(), picking ? FL_YELLOW : FL_WHITE);
        EXPECT_STREQ(panel->search->value(), shown);
        EXPECT_EQ(panel->typed, "ab");
      });
    };
    expectMode(false, "ab");

    key("Control_R");
    expectMode(true, "Alice");
    key("Down");
    type("x");
    // While locked, Down moves nothing and a letter changes only the box's text, which becomes
    // "Alicex".
    locked([&] { EXPECT_EQ(panel->list->value(), 1) << "the list does not move while locked"; });
    expectMode(true, "Alicex");

    key("Control_R");
    // Unlocking puts the typed "ab" back in the box.
    expectMode(false, "ab");

    // Held down, it toggles again with every key.
    keyDown("Control_R");
    expectMode(true, "Alice");
    // Each key pressed while Control_R is held toggles the mode, and the letter is not added to
    // typed.
    key("a");
    expectMode(false, "ab");
    key("a");
    locked([&] { EXPECT_TRUE(panel->locked); });
    keyUp("Control_R");
    // Releasing Control_R leaves the mode as it is.
    locked([&] { EXPECT_TRUE(panel->locked); });
  });
}

// ---- Drawing

TEST_F(Panel, ACellBeginningWithAtIsShownAsTyped) {
  setQueries({kPeople});
  panel->showcols = {"id", "name"};
  panel->load();
  // The same rows in a browser that reads no format codes at all.
  window->begin();
  auto *plain = new Fl_Browser(panel->list->x(), 220, panel->list->w(), panel->list->h());
  window->end();
  // With format_char 0x01, '@' is an ordinary character in this browser.
  plain->format_char('\x01');
  // The same widths put the tab-separated cells at the same x.
  plain->column_widths(panel->widths.data());
  for (const char *row : {"1\tAlice\t", "2\t@bold\t", "3\tCarol\t", "4\tDave\t"})
    plain->add(row);
  session(*window, [&] {
    // Line 2, away from line 1's selection.
    auto line2 = [&](Fl_Browser *b) {
      const int height = lineHeight(*b);
      return pixels(b->x() + Fl::box_dx(drawnBox(*b)), b->y() + Fl::box_dy(drawnBox(*b)) + height,
                    b->w() - Fl::box_dw(drawnBox(*b)), height);
    };
    EXPECT_TRUE(line2(panel->list) == line2(plain)) << "the list shows \"@bold\" as the plain browser does";
    onMain([&] {
      // FLTK's default '@' again, so "@bold" is read as codes.
      plain->format_char('@');
      plain->redraw();
    });
    EXPECT_FALSE(line2(panel->list) == line2(plain)) << "read as format codes, \"@bold\" looks different";
  });
}

} // namespace
} // namespace pixlib
