/*
 * Makes one video in fixed steps. Both inputs must open for reading and the workspace must be
 * ready. Then the encoder scales the picture and makes the video, which is checked and put in
 * place. Each step writes its failure into one shared Outcome and returns false, so the first
 * failure ends the run with its reason. convert catches exceptions and ends with the view's idle
 * in every case.
 */
#include "conversion.h"

#include "encoder.h"
#include "workspace.h"

#include "files/filesystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

using namespace pixlib;

namespace {

// How many of the encoder's last lines a message carries.
constexpr int kDetailLines = 8;

// Trouble with reading `file`, found before anything runs: a clearer reason
// than the encoder's, and no run for nothing.
int unreadable(const std::string &file) {
  // Nothing is read: the file is opened and closed at once, and the errno of a failed open is
  // returned, or 0 when it opened.
  std::FILE *f = std::fopen(file.c_str(), "rb");
  if (!f)
    return errno;
  std::fclose(f);
  return 0;
}

// Progress of the second run, kept in the run.
struct Progress {
  // The reader's buffer and both strings outlive each chunk, so a duration found early stays shown
  // while later chunks bring only the time.
  ProgressReader reader;
  std::string _duration;
  std::string _time;
};

Outcome makeVideo(const Job &job, ConversionView &view, ChildStop *stop) {
  Outcome outcome;
  // The picture is checked first, so only it can give PictureUnreadable; inputsReadable reports
  // every later file as Mp3Unreadable.
  if (!inputsReadable({job.picture, job.mp3}, Trouble::PictureUnreadable, outcome))
    return outcome;
  Workspace work(job.picture, job.video);
  if (!workspaceReady(work, outcome))
    return outcome;
  // The video is written to the workspace's unfinished path, not to job.video; only finishVideo
  // gives it its final name.
  const EncoderCommands cmd =
      encoderCommands(work.picture(), work.scaledPicture(), job.mp3, work.unfinishedVideo(), job.exactLength);
  view.commandReady(cmd.video);
  // Failures above return before this, so in that case the view sees idle without busy.
  view.busy();

  EncoderRuns runs(outcome, stop);
  if (!runs.run(Stage::Picture, cmd.picture, work.scaledPicture(), job.mp3))
    return outcome;
  Progress progress;
  auto onChunk = [&](std::string chunk) {
    progress.reader.read(std::move(chunk), progress._duration, progress._time);
    view.showProgress(progress._duration, progress._time);
  };
  if (!runs.run(Stage::Video, cmd.video, work.unfinishedVideo(), job.mp3, onChunk)) {
    // A failed video run can leave a partial file, which is removed here.
    outcome.unfinishedDeleted = work.discardVideo();
    return outcome;
  }
  // The returned bool is not needed here, because the outcome already holds any failure.
  finishVideo(work, job.video, job.replace, job.checkPlayable, outcome);
  return outcome;
}

} // namespace

bool inputsReadable(const std::vector<std::string> &files, Trouble trouble, Outcome &outcome) {
  for (const std::string &file : files) {
    if (int error = unreadable(file)) {
      outcome.trouble = trouble;
      outcome.folder.clear();
      outcome.details = std::strerror(error);
      return false;
    }
    trouble = Trouble::Mp3Unreadable;
  }
  return true;
}

bool workspaceReady(const Workspace &work, Outcome &outcome) {
  if (work.trouble() == Trouble::Nothing)
    return true;
  outcome.trouble = work.trouble();
  outcome.folder = work.folder();
  return false;
}

bool EncoderRuns::run(Stage stage, const std::string &command, const std::string &output, const std::string &mp3,
                      const std::function<void(std::string)> &onChunk) {
  std::string report;
  auto keepReport = [&](std::string all) { report = std::move(all); };
  ChildStatus status = AppRunStdoutStatus(command, onChunk, keepReport, stop_);
  // A zero exit that leaves a missing or empty file is turned into a failed status before diagnose
  // judges it.
  if (status.succeeded() && !videoMade(output))
    status.exitCode = -1; // said it made the file, yet left nothing
  outcome_.trouble = diagnose(stage, status, report, mp3, output);
  if (outcome_.trouble == Trouble::Nothing)
    return true;
  outcome_.stopped = stop_ && stop_->stopped();
  if (outcome_.trouble == Trouble::DiskFull || outcome_.trouble == Trouble::FolderNotWritable)
    outcome_.folder = ExtractDirectory(output, true);
  // An encoder that started gives its last 8 text lines with the banner dropped. One that never
  // started gives the system's reason for that.
  outcome_.details = status.started() ? lastLines(withoutBanner(report), kDetailLines) : std::strerror(status.startError);
  return false;
}

bool finishVideo(Workspace &work, const std::string &video, bool replace,
                 const std::function<std::string(const std::string &)> &checkPlayable, Outcome &outcome) {
  if (checkPlayable) {
    if (std::string wrong = checkPlayable(work.unfinishedVideo()); !wrong.empty()) {
      outcome.trouble = Trouble::EncoderFailed;
      outcome.details = wrong;
      outcome.unfinishedDeleted = work.discardVideo();
      return false;
    }
  }
  const int error = work.finish(replace);
  if (error == 0)
    return true;
  // Only EEXIST maps to VideoExists; every other errno goes through troubleOfError.
  outcome.trouble = error == EEXIST ? Trouble::VideoExists : troubleOfError(error);
  outcome.folder = ExtractDirectory(video, true);
  outcome.details = std::strerror(error);
  outcome.unfinishedDeleted = work.discardVideo();
  return false;
}

Outcome convert(const Job &job, ConversionView &view, ChildStop *stop) {
  Outcome outcome;
  try {
    outcome = makeVideo(job, view, stop);
  } catch (const std::exception &e) {
    outcome = Outcome();
    outcome.trouble = Trouble::EncoderFailed;
    outcome.details = e.what();
  }
  // This is reached on success, failure and exception alike, so idle always ends the run.
  view.idle();
  return outcome;
}
