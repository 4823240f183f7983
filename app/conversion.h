// One conversion, from the chosen files to the finished video, as the
// worker thread runs it. The window is reached only through a view, so the
// same run can be driven without one.
#pragma once

#include "trouble.h"

#include "threads/threads.h"

#include <string>

/// The files of one conversion.
struct Job {
  std::string picture;
  std::string mp3;
  std::string video; ///< the MP3's folder and name with ".mp4"
};

/// What the window shows of a run; every call comes from the worker thread.
class ConversionView {
public:
  virtual ~ConversionView() = default;
  /// The run has begun.
  virtual void busy() = 0;
  /// The encoder reported; `duration` and `time` are hh:mm:ss or empty.
  virtual void showProgress(const std::string &duration, const std::string &time) = 0;
  /// The run is over, made or not.
  virtual void idle() = 0;
};

/// How a run ended.
struct Outcome {
  Trouble trouble = Trouble::Nothing;
  std::string folder;           ///< the folder a full disk or a refused write concerns
  std::string details;          ///< the encoder's last lines, or the system's reason
  bool unfinishedDeleted = false; ///< a started video was removed
  bool stopped = false;         ///< ended through `stop`: nobody is waiting for the result
};

/// Makes `job.video`: checks that the inputs can be read, runs the encoder
/// twice, and puts the video in place only when both runs succeeded and it
/// is not empty. `view` sees busy, progress and idle in that order; idle
/// comes whatever happened, busy only once the encoder is about to run. The
/// work files are gone when this returns. A video that was already there is
/// kept unless the new one is whole. Never throws: a failure of its own is
/// an EncoderFailed outcome with the reason in the details.
Outcome convert(const Job &job, ConversionView &view, pixlib::ChildStop *stop = nullptr);
