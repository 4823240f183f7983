// Standard output captured at the descriptor, so that what C stdio and
// direct writes send there is caught alike.
#pragma once

#include <cstdio>
#include <string>
#include <unistd.h>

namespace testing_support {

// Sends file descriptor 1 to a temporary file while it lives.
class StdoutCapture {
public:
  StdoutCapture() : file_(std::tmpfile()) {
    std::fflush(stdout);
    saved_ = ::dup(STDOUT_FILENO);
    ::dup2(::fileno(file_), STDOUT_FILENO);
  }
  ~StdoutCapture() {
    restore();
    std::fclose(file_);
  }

  // Everything written since the capture began.
  std::string text() {
    restore();
    std::string out;
    std::rewind(file_);
    char buffer[4096];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
      out.append(buffer, got);
    return out;
  }

private:
  void restore() {
    if (saved_ < 0)
      return;
    std::fflush(stdout);
    ::dup2(saved_, STDOUT_FILENO);
    ::close(saved_);
    saved_ = -1;
  }

  std::FILE *file_;
  int saved_ = -1;
};

} // namespace testing_support
