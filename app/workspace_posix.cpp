// The POSIX workspace: a private folder made with mkdtemp in the runtime
// folder, the picture linked in, the video renamed into place (renameat2,
// Linux 3.15 and glibc 2.28, when a video must not be replaced).
#include "workspace.h"

#include "base/newfile.h"
#include "files/filesystem.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

using namespace pixlib;

namespace {

bool writableFolder(const char *path) {
  struct stat st;
  return path && *path == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

// A name that appears while the video is made is still never replaced: the
// check and the move are one step. File systems without that step (EINVAL)
// get a hard link, which fails the same way on a taken name.
bool renameNoReplace(const std::string &from, const std::string &to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
    return true;
  if (errno != EINVAL && errno != ENOSYS)
    return false;
  if (::link(from.c_str(), to.c_str()) != 0)
    return false;
  ::unlink(from.c_str());
  return true;
}

} // namespace

std::string workFolderBase() {
  for (const char *name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
    const char *value = std::getenv(name);
    if (writableFolder(value))
      return value;
  }
  return "/tmp";
}

Workspace::Workspace(const std::string &picture, const std::string &video) : video_(video) {
  std::string base = workFolderBase();
  std::string pattern = base + "/pixamp-XXXXXX";
  if (!::mkdtemp(pattern.data())) {
    trouble_ = troubleOfError(errno);
    troubleFolder_ = base + "/";
    return;
  }
  private_ = pattern;
  picture_ = private_ + "/picture.jpg";
  scaled_ = private_ + "/scaled.jpeg";
  std::error_code ec;
  std::string target = std::filesystem::absolute(picture, ec).string();
  if (ec || ::symlink(target.c_str(), picture_.c_str()) != 0)
    picture_ = picture; // the name itself still works unless it holds a pattern

  // Hidden, beside the video, with the extension the encoder needs to
  // choose the container.
  unfinished_ = createNewFile(ExtractDirectory(video, true) + "." + ExtractFilenameNoExt(video) + ".pixamp-", ".mp4");
  if (unfinished_.empty()) {
    trouble_ = troubleOfError(errno);
    troubleFolder_ = ExtractDirectory(video, true);
  }
}

Workspace::~Workspace() {
  discardVideo();
  if (!private_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(private_, ignored);
  }
}

int Workspace::finish(bool replace) {
  if (replace ? ::rename(unfinished_.c_str(), video_.c_str()) != 0 : !renameNoReplace(unfinished_, video_))
    return errno;
  unfinished_.clear();
  return 0;
}

bool Workspace::discardVideo() {
  if (unfinished_.empty())
    return false;
  struct stat st;
  bool begun = ::stat(unfinished_.c_str(), &st) == 0 && st.st_size > 0;
  bool removed = ::unlink(unfinished_.c_str()) == 0;
  unfinished_.clear();
  return begun && removed;
}
