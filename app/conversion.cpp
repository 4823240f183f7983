#include "conversion.h"

#include "encoder.h"
#include "workspace.h"

#include "files/filesystem.h"
#include "text/stringf.h"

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
  std::FILE *f = std::fopen(file.c_str(), "rb");
  if (!f)
    return errno;
  std::fclose(f);
  return 0;
}

// Progress of the second run, kept in the run.
struct Progress {
  ProgressReader reader;
  std::string _duration;
  std::string _time;
};

Outcome makeVideo(const Job &job, ConversionView &view, ChildStop *stop) {
  Outcome outcome;
  for (const auto &[file, trouble] : {std::pair{job.picture, Trouble::PictureUnreadable},
                                      std::pair{job.mp3, Trouble::Mp3Unreadable}}) {
    if (int error = unreadable(file)) {
      outcome.trouble = trouble;
      outcome.details = std::strerror(error);
      return outcome;
    }
  }

  Workspace work(job.picture, job.video);
  if (work.trouble() != Trouble::Nothing) {
    outcome.trouble = work.trouble();
    outcome.folder = work.folder();
    return outcome;
  }
  const EncoderCommands cmd = encoderCommands(work.picture(), work.scaledPicture(), job.mp3, work.unfinishedVideo());
  dbg("\n");
  dbg("cmd");
  dbg(": ");
  dbg(cmd.video);
  view.busy();

  // Judges a finished run; true when it made its file.
  std::string report;
  auto succeeded = [&](Stage stage, ChildStatus status, const std::string &output) {
    if (status.succeeded() && !videoMade(output))
      status.exitCode = -1; // said it made the file, yet left nothing
    outcome.trouble = diagnose(stage, status, report, job.mp3, output);
    if (outcome.trouble == Trouble::Nothing)
      return true;
    outcome.stopped = stop && stop->stopped();
    if (outcome.trouble == Trouble::DiskFull || outcome.trouble == Trouble::FolderNotWritable)
      outcome.folder = ExtractDirectory(output, true);
    outcome.details = status.started() ? lastLines(withoutBanner(report), kDetailLines) : std::strerror(status.startError);
    return false;
  };
  auto keepReport = [&](std::string all) { report = std::move(all); };

  if (!succeeded(Stage::Picture, AppRunStdoutStatus(cmd.picture, nullptr, keepReport, stop), work.scaledPicture()))
    return outcome;

  Progress progress;
  auto onChunk = [&](std::string chunk) {
    progress.reader.read(std::move(chunk), progress._duration, progress._time);
    view.showProgress(progress._duration, progress._time);
  };
  if (!succeeded(Stage::Video, AppRunStdoutStatus(cmd.video, onChunk, keepReport, stop), work.unfinishedVideo())) {
    outcome.unfinishedDeleted = work.discardVideo();
    return outcome;
  }
  if (int error = work.finish()) {
    outcome.trouble = troubleOfError(error);
    outcome.folder = ExtractDirectory(job.video, true);
    outcome.details = std::strerror(error);
    outcome.unfinishedDeleted = work.discardVideo();
  }
  return outcome;
}

} // namespace

Outcome convert(const Job &job, ConversionView &view, ChildStop *stop) {
  Outcome outcome;
  try {
    outcome = makeVideo(job, view, stop);
  } catch (const std::exception &e) {
    outcome = Outcome();
    outcome.trouble = Trouble::EncoderFailed;
    outcome.details = e.what();
  }
  view.idle();
  return outcome;
}
