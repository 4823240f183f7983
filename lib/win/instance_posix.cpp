// singleInst on POSIX: an flock'ed file in the user's runtime folder.
// Only generic UNIX code lives here.
#include "win/instance.h"

#include "private_folder.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixlib {

namespace detail {

int openPrivateFolder(const std::string &path) {
  ::mkdir(path.c_str(), 0700); // an existing one is checked like a new one
  int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folder < 0)
    return -1;
  // In a shared folder such as /tmp anyone may have made it first; a folder
  // others may write to would let them plant or swap lock files.
  struct stat status;
  if (::fstat(folder, &status) != 0 || status.st_uid != ::geteuid() || (status.st_mode & (S_IWGRP | S_IWOTH))) {
    ::close(folder);
    return -1;
  }
  return folder;
}

} // namespace detail

namespace {

int openLockFolder() {
  // The XDG rules ignore a relative runtime folder.
  const char *runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/')
    return ::open(runtime, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return detail::openPrivateFolder("/tmp/pixlib-" + std::to_string(::geteuid()));
}

bool plainByte(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
         c == '-';
}

// One file name per name and a different one for each: '%' is not plain, so
// an encoded byte cannot be mistaken for a written one. The prefix keeps
// "", "." and ".." ordinary names and the files apart from the folder's
// other residents.
std::string lockFileName(const std::string &name) {
  std::string file = "pixlib-instance-";
  for (unsigned char c : name) {
    if (plainByte(c)) {
      file += static_cast<char>(c);
    } else {
      char encoded[4];
      std::snprintf(encoded, sizeof encoded, "%%%02X", c);
      file += encoded;
    }
  }
  return file + ".lock";
}

} // namespace

bool singleInst::CheckOneInstance(std::string name, std::string) {
  close();
  int folder = openLockFolder();
  if (folder < 0)
    return false;
  int file = ::openat(folder, lockFileName(name).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  ::close(folder);
  if (file < 0)
    return false;
  // The lock belongs to this open file and ends with the process, however
  // it ends; the file's existence means nothing.
  struct stat status;
  if (::fstat(file, &status) != 0 || !S_ISREG(status.st_mode) || ::flock(file, LOCK_EX | LOCK_NB) != 0) {
    ::close(file);
    return false;
  }
  lockFile_ = file;
  return true;
}

void singleInst::close() {
  if (lockFile_ >= 0)
    ::close(lockFile_);
  lockFile_ = -1;
}

} // namespace pixlib
