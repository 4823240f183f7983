/*
 * Builds the SQL texts the window runs for one of two layouts: the sample's tracks joined with
 * their albums and artists, or every column of the first table that has row identifiers. Each
 * factory fills the same fields once. searchSql and pickedSql then only join those fields with the
 * typed text, which is quoted, or with the picked identifiers, which are written as numbers.
 */
#include "library_view.h"

#include <sqlite3.h>

#include <memory>

namespace music {

namespace {

// A text of sqlite3_mprintf, which does SQLite's own quoting.
std::string printed(char *text) {
  // A text from sqlite3_mprintf must be freed with sqlite3_free. A null one, as when memory runs
  // out, becomes an empty string.
  std::unique_ptr<char, decltype(&sqlite3_free)> owned(text, sqlite3_free);
  return owned ? owned.get() : "";
}

// %Q puts the text in single quotes and doubles the quotes inside it, so Don't becomes 'Don''t'.
std::string quotedText(const std::string &text) { return printed(sqlite3_mprintf("%Q", text.c_str())); }

// %w doubles double quotes, so a name such as a"b becomes "a""b" and stays one identifier.
std::string quotedName(const std::string &name) { return printed(sqlite3_mprintf("\"%w\"", name.c_str())); }

// LIKE's wildcards in a searched text stand for themselves; the backslash is
// the query's escape character.
std::string likeLiteral(const std::string &text) {
  std::string out;
  for (char c : text) {
    // With the query's ESCAPE '\', the text 50% becomes 50\% and matches only a literal percent
    // sign.
    if (c == '%' || c == '_' || c == '\\')
      out += '\\';
    out += c;
  }
  return out;
}

bool prepares(sqlite3 *db, const std::string &sql) {
  sqlite3_stmt *statement = nullptr;
  // A text that is empty or only a comment prepares with SQLITE_OK but gives no statement, so both
  // results are checked.
  const bool ok = sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK && statement;
  sqlite3_finalize(statement);
  return ok;
}

// The column names of `sql`'s result; none when it does not prepare.
std::vector<std::string> resultColumns(sqlite3 *db, const std::string &sql) {
  std::vector<std::string> names;
  sqlite3_stmt *statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK)
    for (int i = 0; i < sqlite3_column_count(statement); ++i)
      names.push_back(sqlite3_column_name(statement, i));
  sqlite3_finalize(statement);
  return names;
}

std::vector<std::string> tableNames(sqlite3 *db) {
  std::vector<std::string> names;
  sqlite3_stmt *statement = nullptr;
  // Tables named sqlite_ are SQLite's own. The underscore is escaped because LIKE would take it as
  // any one character.
  sqlite3_prepare_v2(db,
                     "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'"
                     " ORDER BY rowid",
                     -1, &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW)
    names.push_back(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)));
  sqlite3_finalize(statement);
  return names;
}

// Formats seconds as minutes and two-digit seconds: 214 gives 214 / 60 = 3 and 214 % 60 = 34, so
// 3:34.
const char *const kLength = "printf('%d:%02d', t.seconds / 60, t.seconds % 60) AS length";

} // namespace

std::optional<LibraryView> LibraryView::tracks(sqlite3 *db) {
  LibraryView view;
  view.title_ = "Music library";
  view.shown_ = {"title", "artist", "album", "length"};
  view.columns_ = std::string("t.id AS id, t.title AS title, ar.name AS artist, al.title AS album, ") + kLength;
  view.source_ = "tracks AS t JOIN albums AS al ON al.id = t.album_id JOIN artists AS ar ON ar.id = al.artist_id";
  view.id_ = "t.id";
  view.searched_ = {"t.title", "ar.name", "al.title"};
  view.order_ = "ar.name, al.year, t.number";
  view.pickedColumns_ =
      std::string("t.title AS title, ar.name AS artist, al.title AS album, al.year AS year, ") + kLength;
  // A database without the sample's tables or columns fails to prepare one of these two texts, so
  // the view is refused here.
  if (!prepares(db, view.searchSql("")) || !prepares(db, view.pickedSql({})))
    return std::nullopt;
  return view;
}

std::optional<LibraryView> LibraryView::firstTable(sqlite3 *db) {
  for (const std::string &table : tableNames(db)) {
    const std::string name = quotedName(table);
    // Tables made WITHOUT ROWID have no identifier to find a row again by.
    std::vector<std::string> columns = resultColumns(db, "SELECT rowid AS \"row id\", * FROM " + name);
    // Only a failed prepare, as on a table made WITHOUT ROWID, gives fewer than two names, because
    // a table has at least one column besides the row id.
    if (columns.size() < 2)
      continue;
    // The row id stays column 0 of the search, but it is not a shown column.
    columns.erase(columns.begin());
    LibraryView view;
    view.title_ = "Table " + table;
    view.shown_ = columns;
    view.columns_ = "rowid AS \"row id\", *";
    view.source_ = name;
    view.id_ = name + ".rowid";
    for (const std::string &column : columns)
      view.searched_.push_back(quotedName(column));
    view.order_ = "rowid";
    view.pickedColumns_ = name + ".*";
    return view;
  }
  return std::nullopt;
}

std::string LibraryView::searchSql(const std::string &typed) const {
  std::string sql = "SELECT " + columns_ + " FROM " + source_;
  if (!typed.empty()) {
    // Typing 50% gives the pattern '%50\%%', which finds that text anywhere in a column.
    const std::string pattern = quotedText("%" + likeLiteral(typed) + "%");
    std::string anyColumn;
    for (const std::string &column : searched_)
      anyColumn += (anyColumn.empty() ? "" : " OR ") + column + " LIKE " + pattern + " ESCAPE '\\'";
    sql += " WHERE " + anyColumn;
  }
  // With no text the WHERE is left out, so rows are listed in order up to kMostRows.
  return sql + " ORDER BY " + order_ + " LIMIT " + std::to_string(kMostRows);
}

std::string LibraryView::pickedSql(const std::vector<int> &ids) const {
  // The queue's order is the order of a VALUES list; with nothing picked, a
  // list of no rows keeps the result's columns for the grid's header.
  std::string picked;
  // Picking 7, 3, 7 gives VALUES (1, 7), (2, 3), (3, 7). The positions keep the order and keep
  // duplicates apart.
  for (std::size_t i = 0; i < ids.size(); ++i)
    picked += (i ? ", (" : "VALUES (") + std::to_string(i + 1) + ", " + std::to_string(ids[i]) + ")";
  if (picked.empty())
    picked = "SELECT 0, 0 WHERE 0";
  // An identifier with no row in source_ has no match in the join, so it gives no line.
  return "WITH picked (position, id) AS (" + picked + ") SELECT picked.position AS \"#\", " + pickedColumns_ +
         " FROM picked, " + source_ + " WHERE " + id_ + " = picked.id ORDER BY picked.position";
}

} // namespace music
