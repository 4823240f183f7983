// What the converter asks of the encoder (ffmpeg) and reads back from it.
#pragma once

#include <string>

struct EncoderCommands {
  std::string picture; ///< scales the picture into the temporary JPEG, 768 pixels high
  std::string video;   ///< makes the video from the temporary JPEG and the MP3's own audio
};

/// The video's frame: 512 pixels wide, both sides even.
inline constexpr char kVideoScale[] = "[in]scale=trunc(iw/(iw/512)/2)*2:trunc(ih/(iw/512)/2)*2[out]";

/// The two encoder command lines for making `video` from `picture` and `mp3`,
/// through the scaled picture `temporary`. Each path stays exactly one
/// argument whatever it holds: it is escaped for the template's double
/// quotes by the rules the command line is split with. By default the video
/// runs on for about two seconds after the audio; given the audio's length
/// in seconds, `exactLength`, it ends with the audio.
EncoderCommands encoderCommands(const std::string &picture, const std::string &temporary, const std::string &mp3,
                                const std::string &video, double exactLength = 0);

/// The first run alone: scales `picture` into `temporary`.
std::string pictureCommand(const std::string &picture, const std::string &temporary);

/// How long the still picture must last, as encoder option text, so that the
/// video ends no later than audio `seconds` long: the last of its two frames
/// a second then ends within half a second before the audio does, and the
/// audio gives the file its length.
std::string stillSeconds(double seconds);

/// Reads the encoder's report of one run as it arrives, chunk by chunk.
class ProgressReader {
public:
  /// While `duration` is empty it is looked for: the first "uration: " with
  /// hh:mm:ss that a later "udio:" follows, zero lengths such as the
  /// picture's skipped. The report is searched as a whole so far, because the
  /// encoder writes each line on its own and the length and its audio line
  /// may come in different chunks. `time` takes the first position
  /// ("time=" hh:mm:ss) the chunk shows, if any.
  void read(std::string chunk, std::string &duration, std::string &time);

private:
  std::string unread_; // the report so far, while the duration is unknown
};

/// The last `count` lines of an encoder report that hold text; progress
/// lines, which end in a carriage return, count as lines. A line longer than
/// `width` bytes is cut there (never inside a UTF-8 sequence) and ends in
/// "...", so that a message box stays on the screen.
std::string lastLines(const std::string &report, int count, std::size_t width = 160);

/// The report without the encoder's banner (its version, build and library
/// lines), which says nothing about what went wrong.
std::string withoutBanner(const std::string &report);

/// True when `video` is a file that is not empty: a second guard after the
/// encoder's exit status.
bool videoMade(const std::string &video);
