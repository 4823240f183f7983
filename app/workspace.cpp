/*
 * Sets up the files of one conversion: a private folder made by mkdtemp under workFolderBase(),
 * holding a link to the picture and the scaled picture's name, and an empty hidden file reserved
 * beside the video. The constructor records its first failure in trouble_ and troubleFolder_
 * instead of throwing. finish() renames the reserved file onto the video, and the destructor
 * discards what is left and removes the private folder.
 */
#include "workspace.h"

#include "files/filesystem.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

using namespace pixlib;

namespace {

// Only an absolute path to an existing folder that this process can write in and enter counts;
// null, empty or relative values fail.
bool writableFolder(const char *path) {
  struct stat st;
  return path && *path == '/' && ::stat(path, &st) == 0 && S_ISDIR(st.st_mode) && ::access(path, W_OK | X_OK) == 0;
}

// Creates a new, empty file beside `video` under a hidden name that no one
// else has, readable as the final video will be. Empty with `error` set when
// the folder will not have it.
std::string reserveBeside(const std::string &video, int &error) {
  const std::string folder = ExtractDirectory(video, true);
  const std::string name = ExtractFilenameNoExt(ExtractFilename(video));
  std::random_device random;
  // O_EXCL fails with EEXIST on a taken name, so another random number is tried, up to 100 times;
  // any other errno ends the search at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = folder + "." + name + ".pixamp-" + std::to_string(random() % 1000000) + ".mp4";
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      return candidate;
    }
    if (errno != EEXIST) {
      error = errno;
      return {};
    }
  }
  error = EEXIST;
  return {};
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
  // mkdtemp fills in the XXXXXX in place, so pattern then names the new folder.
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
  // The absolute target keeps the link valid whatever the working directory is.
  if (ec || ::symlink(target.c_str(), picture_.c_str()) != 0)
    picture_ = picture; // the name itself still works unless it holds a pattern

  int error = 0;
  // A failure here leaves private_ set, so the destructor still removes the private folder.
  unfinished_ = reserveBeside(video, error);
  if (unfinished_.empty()) {
    trouble_ = troubleOfError(error);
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

int Workspace::finish() {
  if (::rename(unfinished_.c_str(), video_.c_str()) != 0)
    return errno;
  // The hidden name is gone after the rename; clearing it keeps discardVideo() from unlinking
  // anything later.
  unfinished_.clear();
  return 0;
}

bool Workspace::discardVideo() {
  if (unfinished_.empty())
    return false;
  struct stat st;
  // A size above zero means the encoder had begun writing; the stat must come before the unlink.
  bool begun = ::stat(unfinished_.c_str(), &st) == 0 && st.st_size > 0;
  bool removed = ::unlink(unfinished_.c_str()) == 0;
  unfinished_.clear();
  return begun && removed;
}
