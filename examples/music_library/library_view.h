// What the window shows of a database, as SQL texts: the rows that the
// search text finds, and the rows picked into the queue, in the queue's
// order.
#pragma once

#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace music {

class LibraryView {
public:
  /// The most rows a search shows, so typing stays quick on a big table.
  static constexpr int kMostRows = 1000;

  /// The tracks with their artists and albums, for a database laid out as
  /// the sample library is (whichever file it came from); none otherwise.
  static std::optional<LibraryView> tracks(sqlite3 *db);
  /// Every column of the first table that has row identifiers; none when
  /// the database has no such table.
  static std::optional<LibraryView> firstTable(sqlite3 *db);

  /// What is shown, for the window's title: "Music library", "Table <name>".
  const std::string &title() const { return title_; }
  /// The result columns the search list shows.
  const std::vector<std::string> &shownColumns() const { return shown_; }

  /// The rows of which some searched column contains `typed` as it stands
  /// (ASCII letters in any case), at most kMostRows of them. Column 0 is
  /// the row's identifier, column 1 the text that stands for it in the
  /// queue.
  std::string searchSql(const std::string &typed) const;
  /// The rows with the identifiers `ids`, in that order, numbered from 1 in
  /// a first column "#". An identifier may come more than once.
  std::string pickedSql(const std::vector<int> &ids) const;

private:
  std::string title_;
  std::vector<std::string> shown_;
  std::string columns_; // select list of a search: identifier, name, shown columns
  std::string source_;  // what both queries read from
  std::string id_;      // the identifier in source_
  std::vector<std::string> searched_;
  std::string order_;         // of the search results
  std::string pickedColumns_; // select list of the picked rows, after "#"
};

} // namespace music
