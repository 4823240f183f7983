// The files one conversion makes for itself: a private folder in the user's
// runtime (or temporary) folder for the pictures the encoder reads and
// writes, and a hidden name beside the video for the video while it is made.
// Nothing is ever written beside the picture, and the video appears under
// its own name only once it is whole.
#pragma once

#include "trouble.h"

#include <string>

class Workspace {
public:
  /// Sets up the files for making `video` from `picture`; see ready().
  Workspace(const std::string &picture, const std::string &video);
  /// Removes whatever of the work files is left.
  ~Workspace();
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;

  /// Trouble::Nothing when both places are ready; otherwise what failed and,
  /// in folder(), where.
  Trouble trouble() const { return trouble_; }
  const std::string &folder() const { return troubleFolder_; }

  /// The picture under a name of our own ("%" and the like in the user's
  /// name would read as a sequence pattern to the encoder).
  const std::string &picture() const { return picture_; }
  /// The scaled picture the first run writes.
  const std::string &scaledPicture() const { return scaled_; }
  /// The video while it is made: a hidden file, reserved, beside the video.
  const std::string &unfinishedVideo() const { return unfinished_; }

  /// The private folder, where a conversion may keep more files of its own.
  const std::string &workFolder() const { return private_; }

  /// Moves the finished video to its name, replacing a file already there
  /// only when `replace` allows (else EEXIST). Returns 0, or the errno value
  /// of the failure.
  int finish(bool replace = true);
  /// Removes the unfinished video; true when the encoder had begun writing it.
  bool discardVideo();

private:
  std::string private_;
  std::string picture_, scaled_;
  std::string video_, unfinished_;
  Trouble trouble_ = Trouble::Nothing;
  std::string troubleFolder_;
};

/// Where private work folders go: $XDG_RUNTIME_DIR when it is a folder we
/// can write, else $TMPDIR, else /tmp.
std::string workFolderBase();
