/*
 * Turns how each input ended into a Result with the user's message and exit status, and passes a
 * conversion's progress on to the display. resultOfCheck covers an input that failed its check,
 * resultOfOutcome a conversion that ran, and keptResult a video left in place; every name shown
 * goes through oneLine first. A DisplayView takes an id from the display when busy and gives it
 * back on end.
 */
#include "run.h"

#include "exit_status.h"
#include "utf8.h"

#include <filesystem>

std::string absoluteName(const std::string &given) {
  // Only a leading '/' counts as absolute; any other name is joined to the current folder.
  if (!given.empty() && given.front() == '/')
    return given;
  std::error_code ec;
  const std::filesystem::path here = std::filesystem::current_path(ec);
  // When the current folder cannot be found, the "./" prefix still keeps a name that begins with
  // "-" from reading as an option.
  return ec ? "./" + given : (here / given).string();
}

bool nameTaken(const std::string &path) {
  std::error_code ec;
  // symlink_status looks at a link itself rather than its target, so a dangling link counts as
  // taken.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

namespace {

// The encoder's words under the sentence, each line kept on its line.
std::string indented(const std::string &details) {
  std::string out;
  std::size_t start = 0;
  while (start < details.size()) {
    std::size_t end = details.find('\n', start);
    if (end == std::string::npos)
      end = details.size();
    // Each line is cleaned on its own and blank ones are dropped: "a\n\nb" gives "\n  a\n  b".
    const std::string line = oneLine(details.substr(start, end - start));
    if (!line.empty())
      out += "\n  " + line;
    start = end + 1;
  }
  return out;
}

std::string causeOf(const Outcome &outcome) {
  const std::string folder = oneLine(outcome.folder);
  // Nothing breaks out to "made" below, as any value outside the enum would.
  switch (outcome.trouble) {
  case Trouble::Nothing:
    break;
  case Trouble::EncoderMissing:
    return "ffmpeg is not installed (apt install ffmpeg)";
  case Trouble::PictureUnreadable:
    return "the encoder cannot read the picture";
  case Trouble::Mp3Unreadable:
    return "the encoder cannot read the MP3";
  case Trouble::DiskFull:
    return "no space left on the device that holds " + folder;
  case Trouble::FolderNotWritable:
    return "the folder " + folder + " cannot be written";
  case Trouble::VideoExists:
    return "a file of the video's name appeared meanwhile and was kept";
  case Trouble::EncoderFailed:
    return "the encoder failed";
  }
  return "made";
}

} // namespace

Result resultOfCheck(const std::string &name, const InputCheck &check) {
  Result result;
  result.input = name;
  // Failed unless the verdict is Fine, which leaves exit 0 and no message.
  result.status = Result::Failed;
  const std::string shown = oneLine(name);
  switch (check.verdict) {
  case InputVerdict::Fine:
    result.status = Result::Made;
    break;
  case InputVerdict::Unreadable:
    result.exit = kExitUnreadable;
    result.message = shown + ": cannot be read: " + check.why;
    break;
  case InputVerdict::NotPicture:
    result.exit = kExitNotMedia;
    result.message = shown + ": not a picture" + indented(check.why);
    break;
  case InputVerdict::NotMp3:
    result.exit = kExitNotMedia;
    result.message = shown + ": not an MP3" + indented(check.why);
    break;
  case InputVerdict::NoProber:
    result.exit = kExitNoEncoder;
    result.message = "ffprobe is not installed (apt install ffmpeg)";
    break;
  }
  return result;
}

Result resultOfOutcome(const std::string &name, const std::string &video, const Outcome &outcome) {
  Result result;
  result.input = name;
  result.output = video;
  const std::string shown = oneLine(name);
  // A stop is checked before any trouble and leaves exit 0; Results::exitStatus gives the signal's
  // status instead.
  if (outcome.stopped) {
    result.status = Result::Stopped;
    result.message = shown + ": stopped";
    return result;
  }
  if (outcome.trouble == Trouble::Nothing) {
    result.message = shown + ": made " + oneLine(video);
    return result;
  }
  // An existing video counts as skipped yet keeps exitStatusOf's status, and its details are left
  // out of the message.
  result.status = outcome.trouble == Trouble::VideoExists ? Result::Skipped : Result::Failed;
  result.exit = exitStatusOf(outcome.trouble);
  result.message = shown + ": " + causeOf(outcome) +
                   (outcome.unfinishedDeleted ? "; the unfinished video was deleted" : "") +
                   (outcome.trouble == Trouble::VideoExists ? "" : indented(outcome.details));
  return result;
}

Result keptResult(const std::string &name, const std::string &video) {
  Result result;
  result.input = name;
  result.output = video;
  // Exit stays 0, so a kept video does not make the run fail.
  result.status = Result::Skipped;
  result.message = oneLine(name) + ": " + oneLine(video) + " exists and was kept (--overwrite replaces it)";
  return result;
}

void DisplayView::showProgress(const std::string &, const std::string &time) {
  const double position = secondsOfClock(time);
  // Ignored before busy or after end (id_ is -1), and when the time does not parse (-1).
  if (id_ >= 0 && position >= 0)
    display_.advance(id_, position);
}

void DisplayView::end(const std::string &message) {
  // When busy never ran there is no line to end, so the message is written as a note.
  if (id_ >= 0)
    display_.end(id_, message);
  else
    display_.note(message);
  // Reset so a second end writes a note instead of ending an id that is gone.
  id_ = -1;
}
