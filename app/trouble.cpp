#include "trouble.h"

#include <cerrno>
#include <csignal>

namespace {

bool contains(const std::string &text, const char *part) { return text.find(part) != std::string::npos; }

// The report's lines, whatever ends them: progress lines end in a carriage return.
template <class Visit> bool anyLine(const std::string &report, Visit visit) {
  std::size_t start = 0;
  while (start < report.size()) {
    std::size_t end = report.find_first_of("\r\n", start);
    if (end == std::string::npos)
      end = report.size();
    if (visit(report.substr(start, end - start)))
      return true;
    start = end + 1;
  }
  return false;
}

bool startsWith(const std::string &line, const std::string &prefix) { return line.compare(0, prefix.size(), prefix) == 0; }

// The encoder names an input it cannot open as "<name>: <reason>"; an input
// it opened as something other than MP3 as "Input #1, <format>, from"; and
// trouble with the MP3's audio as "stream #1", or "track 1" when the video
// cannot hold it (an MP3 at 8000 Hz, say).
bool blamesTheMp3(const std::string &report, const std::string &mp3) {
  if (mp3.empty())
    return false; // several inputs, each checked before the run
  return anyLine(report, [&](const std::string &line) {
    if (startsWith(line, mp3 + ": "))
      return true;
    if (startsWith(line, "Input #1, ") && !startsWith(line, "Input #1, mp3,"))
      return true;
    return contains(line, "stream #1") || contains(line, "track 1:");
  });
}

bool deniedWriting(const std::string &report, const std::string &output) {
  return anyLine(report, [&](const std::string &line) {
    return contains(line, "Read-only file system") ||
           (!output.empty() && contains(line, "Permission denied") && contains(line, output.c_str()));
  });
}

} // namespace

Trouble troubleOfError(int error) {
  switch (error) {
  case ENOSPC:
  case EDQUOT:
  case EFBIG:
    return Trouble::DiskFull;
  case EACCES:
  case EPERM:
  case EROFS:
    return Trouble::FolderNotWritable;
  default:
    return Trouble::EncoderFailed;
  }
}

Trouble diagnose(Stage stage, const pixlib::ChildStatus &status, const std::string &report, const std::string &mp3,
                 const std::string &output) {
  if (!status.started())
    return status.startError == ENOENT || status.startError == EACCES || status.startError == ENOEXEC
               ? Trouble::EncoderMissing
               : Trouble::EncoderFailed;
  const bool full = status.signal == SIGXFSZ || contains(report, "No space left on device") ||
                    contains(report, "Disk quota exceeded") || contains(report, "File too large");
  // The encoder exits with 0 even when it could not finish the file it
  // wrote; only its report tells.
  const bool unfinished = full || contains(report, "Error writing trailer") || contains(report, "Error closing file");
  if (status.succeeded() && !unfinished)
    return Trouble::Nothing;
  // The full disk first: it makes any input look broken halfway.
  if (full)
    return Trouble::DiskFull;
  if (status.signal != 0)
    return Trouble::EncoderFailed; // stopped from outside: nothing to blame on the inputs
  if (deniedWriting(report, output))
    return Trouble::FolderNotWritable;
  if (stage == Stage::Picture)
    return Trouble::PictureUnreadable; // the run reads the picture and writes a file of our own
  return blamesTheMp3(report, mp3) ? Trouble::Mp3Unreadable : Trouble::EncoderFailed;
}
