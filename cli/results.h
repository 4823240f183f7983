// How each input ended: told to scripts as JSON lines on standard output,
// and summed up in the exit status.
#pragma once

#include "json_line.h"

#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

struct Result {
  std::string input;  ///< the MP3 as the command line named it
  std::string output; ///< the video
  enum Status { Made, Skipped, Failed, Stopped } status = Made;
  int exit = 0;        ///< the exit status this input alone would give
  std::string message; ///< what the user is told; may span lines
  std::vector<std::pair<std::string, JsonValue>> more; ///< further JSON members
};

class Results {
public:
  /// `count` inputs; a JSON line each on `json` when it is not null.
  Results(std::size_t count, std::FILE *json);

  /// Input `index` has ended: its JSON line goes out at once.
  void report(std::size_t index, const Result &result);

  /// 128 + `signal` when one stopped the run; else the status of the first
  /// input, in the command line's order, that did not end well; else 0.
  int exitStatus(int signal);

private:
  std::mutex mutex_;
  std::vector<int> exits_;
  std::FILE *json_;
};
