/*
 * Formats numbers as text with printf formats, either into a returned std::string or into a
 * per-thread buffer that toChar returns. It also wraps vsnprintf with a count limit that reports
 * truncation.
 */
#include "text/stringf.h"

#include <cstdarg>
#include <cstdio>

namespace pixlib {
namespace {

// toChar's text: one buffer per thread, so a caller never sees another
// thread overwrite it.
thread_local char t_toCharText[40];

} // namespace

std::string to_string(float value, const char *format) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, format, static_cast<double>(value));
  return buffer;
}

const char *toChar(int value) {
  std::snprintf(t_toCharText, 24, "%d", value);
  return t_toCharText;
}

const char *toChar(float value, const char *format) {
  std::snprintf(t_toCharText, sizeof t_toCharText, format, static_cast<double>(value));
  return t_toCharText;
}

int _snprintf_s(char *buffer, std::size_t bufferSize, std::size_t count, const char *format, ...) {
  // Example: bufferSize 10 and count 4 give a limit of 4; formatting "hello" reports 5, which is
  // at least 4, so the buffer holds "hel" and -1 comes back.
  const std::size_t limit =
      (count == static_cast<std::size_t>(-1) || count > bufferSize) ? bufferSize : count;
  va_list args;
  va_start(args, format);
  const int printed = std::vsnprintf(buffer, limit, format, args);
  va_end(args);
  if (printed < 0)
    return printed;
  if (static_cast<std::size_t>(printed) >= limit)
    return -1;
  return printed;
}

} // namespace pixlib
