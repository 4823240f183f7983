// One conversion, from the chosen files to the finished video, as the
// worker thread runs it. The window is reached only through a view, so the
// same run can be driven without one.
#pragma once

#include "trouble.h"

#include "threads/threads.h"

#include <functional>
#include <string>
#include <vector>

class Workspace;

/// The files of one conversion.
struct Job {
  std::string picture;
  std::string mp3;
  std::string video;       ///< the MP3's folder and name with ".mp4"
  bool replace = true;     ///< a file already called `video` may be replaced
  double exactLength = 0;  ///< the audio's length in seconds: when given, the video ends with the audio
  /// When given, the video the encoder made must also pass it: it returns
  /// what is wrong with the file, or nothing when it can be played.
  std::function<std::string(const std::string &video)> checkPlayable{};
};

/// What the window shows of a run; every call comes from the worker thread.
class ConversionView {
public:
  virtual ~ConversionView() = default;
  /// The video's encoder command is ready: the window writes it to the
  /// debug output.
  virtual void commandReady(const std::string &command) { (void)command; }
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
/// kept unless the new one is whole and `job.replace` allows it (else the
/// trouble is VideoExists). Never throws: a failure of its own is an
/// EncoderFailed outcome with the reason in the details.
Outcome convert(const Job &job, ConversionView &view, pixlib::ChildStop *stop = nullptr);

// The steps a conversion is made of, for conversions of other shapes.

/// True when every one of `files` can be opened for reading; otherwise the
/// outcome tells which could not (`trouble` for the first of them, else
/// Mp3Unreadable) and why.
bool inputsReadable(const std::vector<std::string> &files, Trouble trouble, Outcome &outcome);

/// True when `work` has its places ready; otherwise the outcome says what
/// failed and where.
bool workspaceReady(const Workspace &work, Outcome &outcome);

/// Runs the encoder and judges each run into an outcome.
class EncoderRuns {
public:
  EncoderRuns(Outcome &outcome, pixlib::ChildStop *stop) : outcome_(outcome), stop_(stop) {}

  /// Runs `command`, which writes `output`, handing each piece of its report
  /// to `onChunk`. True when it exited with 0, its report does not say the
  /// file was left unfinished, and the file is not empty. Otherwise the
  /// outcome says why; `mp3` (empty when there are several) is the audio
  /// input as the command names it, so that the report's lines about it are
  /// recognised.
  bool run(Stage stage, const std::string &command, const std::string &output, const std::string &mp3,
           const std::function<void(std::string)> &onChunk = {});

private:
  Outcome &outcome_;
  pixlib::ChildStop *stop_;
};

/// Gives the finished video of `work` its name, replacing a file of that
/// name only when `replace` allows, once `checkPlayable` (when given) finds
/// nothing wrong with it; true when it is in place. Otherwise the unfinished
/// video is removed and the outcome says why.
bool finishVideo(Workspace &work, const std::string &video, bool replace,
                 const std::function<std::string(const std::string &)> &checkPlayable, Outcome &outcome);
