// What ffprobe says of an input, and whether it is what the conversion
// needs: a picture the encoder can read, or an MP3.
#pragma once

#include "threads/threads.h"

#include <string>
#include <vector>

struct StreamFacts {
  std::string type;   ///< codec_type: "video", "audio", ...
  std::string codec;  ///< codec_name
  int sampleRate = 0; ///< audio only
  int channels = 0;   ///< audio only
  std::string layout; ///< channel_layout, audio only; may be empty
};

struct MediaFacts {
  std::string format;    ///< format_name, such as "image2" or "mp3"
  double duration = 0;   ///< seconds; 0 when unknown
  std::vector<StreamFacts> streams;
};

/// Reads ffprobe's "default" output of sections ([STREAM] ... [/STREAM],
/// [FORMAT] ... [/FORMAT]) of key=value lines. Lines outside the sections
/// (the error messages that share the pipe) are ignored.
MediaFacts parseProbeOutput(const std::string &text);

/// An input's verdict.
enum class InputVerdict {
  Fine,
  Unreadable,   ///< cannot be opened for reading (the reason is in `why`)
  NotPicture,
  NotMp3,
  NoProber,     ///< ffprobe cannot be run
};

struct InputCheck {
  InputVerdict verdict = InputVerdict::Fine;
  std::string why;   ///< the system's reason, or ffprobe's last words
  MediaFacts facts;
};

/// A picture is a still image the encoder reads with its image demuxers;
/// an MP3 is MP3 audio in an MP3 file. `path` must not begin with "-".
InputCheck checkPicture(const std::string &path, pixlib::ChildStop *stop = nullptr);
InputCheck checkMp3(const std::string &path, pixlib::ChildStop *stop = nullptr);

/// The verdicts for facts already read, for checking without running anything.
bool isPicture(const MediaFacts &facts);
bool isMp3(const MediaFacts &facts);
