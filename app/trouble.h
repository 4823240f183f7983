// What went wrong in a conversion, told from how the encoder ended and what
// it wrote, in the terms a user can act on.
#pragma once

#include "threads/threads.h"

#include <string>

enum class Trouble {
  Nothing,
  EncoderMissing,    ///< ffmpeg is not installed (or cannot be run)
  PictureUnreadable, ///< the chosen picture cannot be read as a picture
  Mp3Unreadable,     ///< the chosen MP3 cannot be read as MP3 audio
  DiskFull,          ///< the device ran out of space (or the file-size limit was reached)
  FolderNotWritable, ///< a file cannot be written in the folder
  VideoExists,       ///< the video's name was taken and was not to be replaced
  EncoderFailed,     ///< anything else: the details tell
};

/// The two encoder runs of a conversion.
enum class Stage { Picture, Video };

/// Why the run of `stage` failed, from its `status` and its `report` (the
/// joined output and error). `mp3` is the MP3 as the command named it and
/// `output` the file the run wrote, so that the report's lines about them are
/// recognised; with no `mp3` (a run of several) the MP3 is never blamed.
/// Nothing when the run succeeded: it exited with 0 and its report does not
/// say that the file could not be finished.
Trouble diagnose(Stage stage, const pixlib::ChildStatus &status, const std::string &report, const std::string &mp3,
                 const std::string &output);

/// The trouble an errno value of a file operation in a folder stands for.
Trouble troubleOfError(int error);
