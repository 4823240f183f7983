// The command line of pixamp-cli.
#pragma once

#include <string>
#include <vector>

struct Options {
  std::string picture;
  std::vector<std::string> mp3s;
  std::string album; ///< the album video to make, or empty for one video per MP3
  int jobs = 2;
  bool exact = false;
  bool overwrite = false;
  bool json = false;
};

/// Reads the command line into `options`. Returns -1 when the program is
/// to go on; otherwise the status to exit with, once the help or the
/// version (0) or what is wrong with the command line (64) is written.
int parseOptions(int argc, char **argv, Options &options);
