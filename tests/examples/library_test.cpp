// The music library demo's data: which database files it shows and how,
// and the SQL it builds from a search text and from the queue.
#include "library.h"
#include "library_view.h"
#include "sample_library.h"

#include "notes_table.h"

#include "test_support.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace music {
namespace {

namespace fs = std::filesystem;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::writeFile;

using Rows = std::vector<std::vector<std::string>>;

// Every row of `sql`, as texts; the query must run without an error.
Rows rowsOf(sqlite3 *db, const std::string &sql) {
  Rows rows;
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db) << "\n" << sql;
    return rows;
  }
  int step;
  while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
    rows.emplace_back();
    for (int i = 0; i < sqlite3_column_count(statement); ++i) {
      const unsigned char *text = sqlite3_column_text(statement, i);
      // SQL NULL comes back as a null pointer, so it is spelled "NULL" to keep it apart from an
      // empty text.
      rows.back().push_back(text ? reinterpret_cast<const char *>(text) : "NULL");
    }
  }
  // Anything but SQLITE_DONE means stepping stopped on an error, and the rows gathered so far are
  // incomplete.
  EXPECT_EQ(step, SQLITE_DONE) << sqlite3_errmsg(db);
  sqlite3_finalize(statement);
  return rows;
}

// row.at throws when a row has fewer columns than c, which fails the test instead of reading past
// the row.
std::vector<std::string> column(const Rows &rows, std::size_t c) {
  std::vector<std::string> texts;
  for (const auto &row : rows)
    texts.push_back(row.at(c));
  return texts;
}

void exec(sqlite3 *db, const std::string &sql) {
  // A failed ASSERT ends only this helper; the calling test goes on with whatever the database
  // holds.
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
}

// A database file at `path`, made by `fill` and closed again.
void makeDatabase(const fs::path &path, const std::function<void(sqlite3 *)> &fill) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  fill(db);
  // Closed before Library::open reads the file, so every change is on disk.
  sqlite3_close(db);
}

// The notes come after a table without row identifiers and before another.
void makeNotes(sqlite3 *db) {
  // A WITHOUT ROWID table comes first, so a view that takes the first table in the file regardless
  // of row identifiers would pick it.
  exec(db, "CREATE TABLE settings (key TEXT PRIMARY KEY, value TEXT) WITHOUT ROWID;"
           " INSERT INTO settings VALUES ('theme', 'dark')");
  exec(db, kNotesTable);
  // A second table with row identifiers after notes shows that the first such table is chosen, not
  // the last.
  exec(db, "CREATE TABLE later (x)");
}

// ---- Searching

TEST(SearchText, FindsWhatWasTypedWhateverItHolds) {
  Library library = Library::sample();
  ASSERT_EQ(library.problem(), "");
  const LibraryView &view = *library.view();
  const struct {
    const char *typed;
    std::vector<std::string> titles;
  } cases[] = {
      {"Don't", {"Don't Wait Up", "Don't Look Down"}},
      {"dont", {"Dont Panic"}},
      {"'",
       {"Don't Wait Up", "It's Only Rain", "The Landlord's Daughter", "Two Pints & a Song", "Rain on Tin",
        "Don't Look Down"}},
      {"harbour", {"Harbour Lights", "Low Tide", "Don't Look Down", "Gulls"}},
      {"Ríos", {"Río Abajo", "Mañana Quizás", "Canción del Puerto"}},
      // LIKE's wildcards and its escape character stand for themselves.
      {"%", {"50% Chance of Sun"}},
      {"_", {}},
      {"\\", {}},
      {"50%C", {}},
      {"x' OR 'a' = 'a", {}},
      {"'); DROP TABLE tracks; --", {}},
      {"\"", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    // Column 0 is the row identifier and column 1 the title, as the Gulls row below shows.
    EXPECT_EQ(column(rowsOf(library.db(), view.searchSql(c.typed)), 1), c.titles);
  }
  // The sample library holds 18 tracks, so an empty search must return all of them.
  EXPECT_EQ(rowsOf(library.db(), view.searchSql("")).size(), 18u) << "nothing typed: every track";
}

TEST(SearchText, ReadsEachTrackWithItsArtistAlbumAndLength) {
  Library library = Library::sample();
  const Rows rows = rowsOf(library.db(), library.view()->searchSql("Gulls"));
  EXPECT_EQ(rows, (Rows{{"12", "Gulls", "The Quiet Harbours", "Low Tide", "2:22"}}));
  EXPECT_EQ(library.view()->shownColumns(), (std::vector<std::string>{"title", "artist", "album", "length"}));
}

TEST(SearchText, StopsAtTheMostRowsShown) {
  TempDir dir;
  makeDatabase(dir / "big.db", [](sqlite3 *db) {
    // The recursive CTE counts from 1 to 2500, well past the row limit.
    exec(db, "CREATE TABLE n (v INTEGER); WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < "
             "2500) INSERT INTO n SELECT i FROM c");
  });
  Library library = Library::open((dir / "big.db").string());
  ASSERT_EQ(library.problem(), "");
  const std::vector<std::string> values = column(rowsOf(library.db(), library.view()->searchSql("")), 1);
  // Only kMostRows rows come back, in insertion order: first 1, last 1000.
  ASSERT_EQ(values.size(), std::size_t(LibraryView::kMostRows));
  EXPECT_EQ(values.front(), "1");
  EXPECT_EQ(values.back(), "1000");
}

// ---- The queue in detail

TEST(PickedRows, ComeInTheQueueOrder) {
  Library library = Library::sample();
  const struct {
    const char *what;
    std::vector<int> ids;
    Rows positionsAndTitles;
  } cases[] = {
      {"nothing picked", {}, {}},
      {"in another order than the library's",
       {11, 1, 5},
       {{"1", "Don't Look Down"}, {"2", "Don't Wait Up"}, {"3", "Paper Boats"}}},
      {"one track twice", {12, 12}, {{"1", "Gulls"}, {"2", "Gulls"}}},
      {"a track that is gone", {999, 2}, {{"2", "Streetlight Hymn"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each row starts with its queue position and then the title; the rest is cut off by the
    // resize below.
    Rows rows = rowsOf(library.db(), library.view()->pickedSql(c.ids));
    for (auto &row : rows)
      row.resize(2);
    // A missing identifier (999) gives no row, yet the next one keeps its position 2: positions
    // follow the queue, not the rows found.
    EXPECT_EQ(rows, c.positionsAndTitles);
  }
  sqlite3_stmt *statement = nullptr;
  // Preparing without stepping is enough to read the column names, so they are checked even for an
  // empty queue.
  ASSERT_EQ(sqlite3_prepare_v2(library.db(), library.view()->pickedSql({}).c_str(), -1, &statement, nullptr),
            SQLITE_OK);
  std::vector<std::string> names;
  for (int i = 0; i < sqlite3_column_count(statement); ++i)
    names.push_back(sqlite3_column_name(statement, i));
  sqlite3_finalize(statement);
  EXPECT_EQ(names, (std::vector<std::string>{"#", "title", "artist", "album", "year", "length"}))
      << "an empty queue still names the grid's columns";
}

// ---- Opening a file

TEST(OpenLibrary, ShowsWhatTheFileHoldsOrSaysWhyNot) {
  TempDir dir;
  const struct {
    const char *what;
    std::function<void(const fs::path &)> make; // null: no file at all
    const char *title;                          // null: a problem
    std::string problem;                        // after the path
  } cases[] = {
      {"no file", nullptr, nullptr, ""},
      {"a folder", [](const fs::path &p) { fs::create_directory(p); }, nullptr,
       " is a folder, not an SQLite database."},
      {"a text file", [](const fs::path &p) { writeFile(p, std::string(4096, 'x')); }, nullptr,
       " is not an SQLite database."},
      {"an empty file", [](const fs::path &p) { writeFile(p, ""); }, nullptr, " holds no table to show."},
      {"only a table without row identifiers",
       [](const fs::path &p) {
         makeDatabase(p, [](sqlite3 *db) { exec(db, "CREATE TABLE kv (k PRIMARY KEY, v) WITHOUT ROWID"); });
       },
       nullptr, " holds no table to show."},
      {"the music library's layout",
       [](const fs::path &p) { makeDatabase(p, [](sqlite3 *db) { ASSERT_TRUE(createSampleLibrary(db)); }); },
       "Music library", ""},
      {"other tables", [](const fs::path &p) { makeDatabase(p, makeNotes); }, "Table notes", ""},
  };
  int n = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own file, case1.db, case2.db and so on, so a leftover from one cannot
    // affect another.
    const fs::path path = dir / ("case" + std::to_string(++n) + ".db");
    if (c.make)
      c.make(path);
    // The bytes before opening, to compare afterwards; a missing file or a folder counts as empty.
    const std::string before = fs::is_regular_file(path) ? readFile(path) : "";
    {
      // The Library lives only inside this block, so it has closed the file before the checks
      // below.
      Library library = Library::open(path.string());
      EXPECT_EQ(library.name(), path.filename().string());
      if (c.title) {
        EXPECT_EQ(library.problem(), "");
        ASSERT_TRUE(library.view());
        // The title is the view's title, an em dash (U+2014) between spaces, and the file name,
        // e.g. "Table notes — case7.db".
        EXPECT_EQ(library.title(), c.title + std::string(" \u2014 ") + path.filename().string());
        // A search with a quote must still give valid SQL; rowsOf reports any error.
        rowsOf(library.db(), library.view()->searchSql("it's"));
      } else {
        // Without a file the message names the path after "There is no file"; otherwise the path
        // comes first and the case's text follows it.
        EXPECT_EQ(library.problem(), c.make ? path.string() + c.problem : "There is no file " + path.string() + ".");
        EXPECT_FALSE(library.view());
        EXPECT_EQ(library.db(), nullptr);
      }
    }
    EXPECT_EQ(fs::exists(path), c.make != nullptr) << "a missing file is not made";
    if (fs::is_regular_file(path)) {
      EXPECT_EQ(readFile(path), before) << "the file is only read";
    }
  }
  // The "no file" case makes nothing, so n cases leave n - 1 entries in the folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), {}), n - 1) << "no journal or other file is left";
}

TEST(OpenLibrary, ShowsTheFirstTableWithRowIdentifiers) {
  TempDir dir;
  makeDatabase(dir / "notes.db", makeNotes);
  Library library = Library::open((dir / "notes.db").string());
  ASSERT_EQ(library.problem(), "");
  const LibraryView &view = *library.view();
  // Only the table's own columns are shown; the row identifier is not.
  EXPECT_EQ(view.shownColumns(), (std::vector<std::string>{"body", "stars"}));
  const struct {
    const char *typed;
    std::vector<std::string> bodies;
  } cases[] = {
      {"it's", {"It's raining again", "it's fine"}},
      {"'", {"It's raining again", "Call O'Neil", "it's fine"}},
      {"5", {"Buy milk"}}, // numbers are searched as their text
      {"", {"It's raining again", "Its a trap", "Buy milk", "Call O'Neil", "it's fine"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(column(rowsOf(library.db(), view.searchSql(c.typed)), 1), c.bodies);
  }
  // Identifier 4 is the fourth row inserted, Call O'Neil with 4 stars; each picked row gives
  // position, body and stars.
  EXPECT_EQ(rowsOf(library.db(), view.pickedSql({4, 1})),
            (Rows{{"1", "Call O'Neil", "4"}, {"2", "It's raining again", "3"}}))
      << "picked by row identifier";
}

TEST(OpenLibrary, QuotesTableAndColumnNames) {
  TempDir dir;
  makeDatabase(dir / "odd.db", [](sqlite3 *db) {
    // The table name holds an apostrophe and doubled double quotes, and the column names hold a
    // space, a keyword and a quote, so any unquoted identifier would break the SQL.
    exec(db, R"(CREATE TABLE "it's ""odd""" ("a b" TEXT, "select" TEXT, "x""y" INTEGER);
                INSERT INTO "it's ""odd""" VALUES ('one', 'two', 3), ('four', 'five', 6);)");
  });
  Library library = Library::open((dir / "odd.db").string());
  ASSERT_EQ(library.problem(), "");
  // The title shows the name as stored, with SQL's doubled quotes undone.
  EXPECT_EQ(library.view()->title(), "Table it's \"odd\"");
  EXPECT_EQ(library.view()->shownColumns(), (std::vector<std::string>{"a b", "select", "x\"y"}));
  EXPECT_EQ(column(rowsOf(library.db(), library.view()->searchSql("fiv")), 1), std::vector<std::string>{"four"});
  // Picked rows begin with the position, so index 3 is the third column, "x\"y", of row 2.
  EXPECT_EQ(column(rowsOf(library.db(), library.view()->pickedSql({2})), 3), std::vector<std::string>{"6"});
}

} // namespace
} // namespace music
