// A database opened for the demo, with the view of it that the window shows,
// or the reason why there is nothing to show.
#pragma once

#include "library_view.h"

#include <memory>
#include <optional>
#include <string>

struct sqlite3;

namespace music {

class Library {
public:
  /// The sample music library, made in memory: nothing is written to disk.
  static Library sample();
  /// The database file at `path`, opened read-only: the demo never changes
  /// or creates a file.
  static Library open(const std::string &path);

  /// The connection; null when there is a problem.
  sqlite3 *db() const { return db_.get(); }
  /// Set when problem() is empty.
  const std::optional<LibraryView> &view() const { return view_; }
  /// One sentence on why the database cannot be shown; empty when it can.
  const std::string &problem() const { return problem_; }
  /// "sample", or the file's name.
  const std::string &name() const { return name_; }
  /// The window's title: what is shown, and from where.
  std::string title() const { return view_ ? view_->title() + " \u2014 " + name_ : name_; }

private:
  struct Closer {
    void operator()(sqlite3 *db) const;
  };
  explicit Library(std::string name) : name_(std::move(name)) {}
  static Library unusable(std::string name, std::string problem);
  std::unique_ptr<sqlite3, Closer> db_;
  std::optional<LibraryView> view_;
  std::string problem_;
  std::string name_;
};

} // namespace music
