// One video of several MP3s, one after another, with a chapter per track.
#pragma once

#include "media_probe.h"
#include "run.h"

#include <string>
#include <vector>

struct Track {
  std::string path;  ///< absolute
  double length = 0; ///< seconds, as the encoder reads the file
  StreamFacts audio;
};

/// How the tracks' audio becomes the album's.
struct AlbumAudio {
  bool copy = true;    ///< joined as they are, without encoding
  int sampleRate = 0;  ///< when encoded: the highest of the tracks'
  std::string layout;  ///< when encoded: "stereo" unless every track is mono
  std::string why;     ///< when encoded: what the tracks differ in
};

/// Copying joins MP3 frames, which only works when every track has the same
/// sample rate and channels; otherwise the audio is encoded once.
AlbumAudio planAudio(const std::vector<Track> &tracks, const std::vector<std::string> &names);

/// The album's encoder run: the still picture `scaled` for `seconds`, the
/// tracks (`inputs`: for copied audio, one list file in the encoder's
/// concat form; otherwise the track files themselves, each padded or cut to
/// its `lengths` entry, so the chapters stay exact), the chapters from the
/// metadata file `chapters`, written to `video`.
std::string albumCommand(const std::string &scaled, double seconds, const std::vector<std::string> &inputs,
                         const std::vector<double> &lengths, const std::string &chapters, const AlbumAudio &audio,
                         const std::string &video);

/// The chapter lines' file that goes beside the album `video`.
std::string chapterLinesFile(const std::string &video);

/// Makes the album the run's options name, and its chapter lines' file.
void convertAlbum(Run &run);
