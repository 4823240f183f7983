/*
 * Implements Replacement on POSIX. The constructor resolves a link and reserves a new file through
 * createNewFile from the target's name with .tmp, carrying over the old file's permission bits.
 * commit syncs and closes that file before the rename. The destructor unlinks whatever name it
 * still holds.
 */
#include "replacement.h"

#include "base/newfile.h"

#include <boost/archive/archive_exception.hpp>

#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixlib::detail {

namespace {

// A link is kept, and the file it points to replaced.
std::string resolved(const std::string &path) {
  char real[PATH_MAX];
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode) && ::realpath(path.c_str(), real))
    return real;
  return path;
}

} // namespace

Replacement::Replacement(const std::string &path) : target_(resolved(path)), name_(createNewFile(target_ + ".tmp", "")) {
  struct stat old;
  if (!name_.empty() && ::stat(target_.c_str(), &old) == 0)
    ::chmod(name_.c_str(), old.st_mode & 07777);
}

Replacement::~Replacement() {
  if (!name_.empty())
    ::unlink(name_.c_str());
}

void Replacement::commit() {
  int fd = ::open(name_.c_str(), O_WRONLY | O_CLOEXEC);
  bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0)
    synced = ::close(fd) == 0 && synced;
  if (!synced || ::rename(name_.c_str(), target_.c_str()) != 0)
    throw boost::archive::archive_exception(boost::archive::archive_exception::output_stream_error);
  // Clearing the name stops the destructor from unlinking what is now the target file.
  name_.clear();
}

} // namespace pixlib::detail
