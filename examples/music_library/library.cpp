/*
 * Makes a Library one of three ways: sample builds a database in memory, open checks the path and
 * opens it read-only, and unusable carries only a name and the problem to report. A usable library
 * has a view, of its tracks when LibraryView::tracks finds them, otherwise of its first table.
 */
#include "library.h"

#include "sample_library.h"

#include <sqlite3.h>

#include <filesystem>
#include <system_error>

namespace music {

// The deleter of db_, so the connection closes when the Library goes.
void Library::Closer::operator()(sqlite3 *db) const { sqlite3_close(db); }

Library Library::unusable(std::string name, std::string problem) {
  Library library(std::move(name));
  library.problem_ = std::move(problem);
  return library;
}

Library Library::sample() {
  Library library("sample");
  sqlite3 *db = nullptr;
  const int opened = sqlite3_open(":memory:", &db);
  // Kept even on failure, so that the handle is closed and sqlite3_errmsg can still read it.
  library.db_.reset(db);
  if (opened != SQLITE_OK || !createSampleLibrary(db))
    return unusable(library.name_, "The sample library cannot be made: " + std::string(sqlite3_errmsg(db)) + ".");
  library.view_ = LibraryView::tracks(db);
  return library;
}

Library Library::open(const std::string &path) {
  Library library(std::filesystem::path(path).filename().string());
  // With an error code, status does not throw; a path that cannot be looked at goes on to SQLite.
  std::error_code error; // a file that cannot be looked at is SQLite's to report
  const auto status = std::filesystem::status(path, error);
  if (status.type() == std::filesystem::file_type::not_found)
    return unusable(library.name_, "There is no file " + path + ".");
  if (std::filesystem::is_directory(status))
    return unusable(library.name_, path + " is a folder, not an SQLite database.");
  sqlite3 *db = nullptr;
  const int opened = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  library.db_.reset(db);
  if (opened != SQLITE_OK)
    return unusable(library.name_, path + " cannot be opened: " + sqlite3_errmsg(db) + ".");
  // SQLite reads the file only when a statement needs it.
  const int read = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
  if (read == SQLITE_NOTADB)
    return unusable(library.name_, path + " is not an SQLite database.");
  if (read != SQLITE_OK)
    return unusable(library.name_, path + " cannot be read: " + sqlite3_errmsg(db) + ".");
  library.view_ = LibraryView::tracks(db);
  // The first table is the fallback when there is no tracks view.
  if (!library.view_)
    library.view_ = LibraryView::firstTable(db);
  if (!library.view_)
    return unusable(library.name_, path + " holds no table to show.");
  return library;
}

} // namespace music
