/*
 * Decides whether an input is a usable picture or MP3 by running ffprobe on it and reading its
 * sectioned key=value output. A check first opens the file, to tell an unreadable path from a
 * wrong kind. It then runs the probe, parses the output into format and stream facts, and judges
 * those facts with a kind test. When the probe fails or the kind is wrong, the last lines of
 * ffprobe's output become the reason.
 */
#include "media_probe.h"

#include "encoder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace pixlib;

namespace {

bool endsWith(const std::string &text, const std::string &end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// strtol stops at the first character that is not a digit and gives 0 when there are none, so a
// value such as "N/A" reads as 0.
int number(const std::string &text) { return static_cast<int>(std::strtol(text.c_str(), nullptr, 10)); }

// Runs ffprobe on `path`; `output` gets its sections and its complaints.
ChildStatus probe(const std::string &path, std::string &output, ChildStop *stop) {
  // Only the format's name and duration and each stream's type, codec and audio details are asked
  // for, in the section form that parseProbeOutput reads.
  return AppRunStdoutStatus("ffprobe -v error -show_entries "
                            "format=format_name,duration:stream=codec_type,codec_name,sample_rate,channels,channel_layout "
                            "-of default \"" + escapeInQuotes(path) + "\"",
                            nullptr, [&](std::string all) { output = std::move(all); }, stop);
}

std::string lastWords(const std::string &output) {
  // The last two lines, without a final newline, are the reason shown for a rejected input.
  std::string words = lastLines(output, 2);
  if (!words.empty() && words.back() == '\n')
    words.pop_back();
  return words;
}

InputCheck check(const std::string &path, InputVerdict wrongKind, bool (*rightKind)(const MediaFacts &),
                 ChildStop *stop) {
  InputCheck result;
  // Opening the file once tells a missing or unreadable file, with the system's reason, apart from
  // one that ffprobe rejects.
  if (std::FILE *f = std::fopen(path.c_str(), "rb")) {
    std::fclose(f);
  } else {
    result.verdict = InputVerdict::Unreadable;
    result.why = std::strerror(errno);
    return result;
  }
  std::string output;
  const ChildStatus status = probe(path, output, stop);
  if (!status.started()) {
    // ENOENT or EACCES at start means ffprobe itself could not be run; any other start error
    // counts against the input.
    result.verdict = status.startError == ENOENT || status.startError == EACCES ? InputVerdict::NoProber
                                                                                 : InputVerdict::Unreadable;
    result.why = std::strerror(status.startError);
    return result;
  }
  result.facts = parseProbeOutput(output);
  // A probe that ran but failed counts as the wrong kind, not as unreadable; the facts parsed so
  // far are kept either way.
  if (!status.succeeded() || !rightKind(result.facts)) {
    result.verdict = wrongKind;
    result.why = lastWords(output);
  }
  return result;
}

} // namespace

MediaFacts parseProbeOutput(const std::string &text) {
  MediaFacts facts;
  // Stream keys go to the most recently opened [STREAM]. A key outside any section is dropped,
  // which is how error lines mixed into the output are skipped.
  enum { None, Stream, Format } section = None;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    const std::string line = text.substr(start, end - start);
    // Steps past the newline. On a last line without one, start passes the text's size and the
    // loop ends.
    start = end + 1;
    if (line == "[STREAM]") {
      section = Stream;
      facts.streams.emplace_back();
      continue;
    }
    if (line == "[FORMAT]") {
      section = Format;
      continue;
    }
    if (line == "[/STREAM]" || line == "[/FORMAT]") {
      section = None;
      continue;
    }
    const std::size_t equals = line.find('=');
    if (section == None || equals == std::string::npos)
      continue;
    const std::string key = line.substr(0, equals), value = line.substr(equals + 1);
    if (section == Format) {
      if (key == "format_name")
        facts.format = value;
      else if (key == "duration")
        facts.duration = std::strtod(value.c_str(), nullptr); // "N/A" reads as 0: unknown
      continue;
    }
    StreamFacts &stream = facts.streams.back();
    if (key == "codec_type")
      stream.type = value;
    else if (key == "codec_name")
      stream.codec = value;
    else if (key == "sample_rate")
      stream.sampleRate = number(value);
    else if (key == "channels")
      stream.channels = number(value);
    else if (key == "channel_layout" && value != "unknown")
      stream.layout = value;
  }
  return facts;
}

bool isPicture(const MediaFacts &facts) {
  // A picture file is read by "image2" (by its extension) or by one of the
  // "<kind>_pipe" demuxers (by its content); a video or a song with a cover
  // is not a picture even though it has a video stream.
  const bool imageFormat = facts.format == "image2" || endsWith(facts.format, "_pipe");
  // imageFormat is the same for every stream, so one video stream under an image demuxer is
  // enough.
  for (const StreamFacts &stream : facts.streams)
    if (imageFormat && stream.type == "video")
      return true;
  return false;
}

bool isMp3(const MediaFacts &facts) {
  if (facts.format != "mp3")
    return false;
  // Format "mp3" alone is not enough: at least one stream must be MP3 audio with a known sample
  // rate.
  for (const StreamFacts &stream : facts.streams)
    if (stream.type == "audio" && stream.codec == "mp3" && stream.sampleRate > 0)
      return true;
  return false;
}

InputCheck checkPicture(const std::string &path, ChildStop *stop) {
  return check(path, InputVerdict::NotPicture, isPicture, stop);
}

InputCheck checkMp3(const std::string &path, ChildStop *stop) { return check(path, InputVerdict::NotMp3, isMp3, stop); }
