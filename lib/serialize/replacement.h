// A file replaced whole or not at all: the new content goes to a file of its
// own beside the old one, is synced, and is renamed over it. A failure at
// any step leaves the old file as it was.
#pragma once

#include <string>

namespace pixlib::detail {

class Replacement {
public:
  /// Reserves the new file beside `path` (beside the file it points to,
  /// when `path` is a link), with the old file's permissions.
  explicit Replacement(const std::string &path);
  /// Removes the new file unless it was committed.
  ~Replacement();
  Replacement(const Replacement &) = delete;
  Replacement &operator=(const Replacement &) = delete;

  /// Where to write; empty when the folder does not take a new file.
  const std::string &name() const { return name_; }

  /// Syncs the written file and puts it in place of the old one, or throws
  /// boost::archive::archive_exception.
  void commit();

private:
  std::string target_;
  std::string name_;
};

} // namespace pixlib::detail
