#include "text/stringf.h"

#include <cstdio>

namespace pixlib::detail {

void writeStdout(const std::string &text) {
  // One printf call holds the stream's lock for the whole text, so a call
  // from another thread cannot cut into it.
  std::printf("%s", text.c_str());
  std::fflush(stdout);
}

} // namespace pixlib::detail
