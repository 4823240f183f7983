#include "fatal_alert.h"
#include "threads/threads.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace pixlib {

namespace {
std::atomic<detail::FatalAlert> fatalAlert{nullptr};
} // namespace

detail::FatalAlert detail::setFatalAlert(FatalAlert alert) { return fatalAlert.exchange(alert); }

void processPipe::ErrorExit(const char *label) {
  const int code = errno;
  const std::string message = std::string(label ? label : "") + " failed with error " + std::to_string(code) + ": " +
                              std::strerror(code);
  if (detail::FatalAlert alert = fatalAlert.load())
    alert(message);
  std::fprintf(stderr, "Error: %s\n", message.c_str());
  // Ends at once like the system's process exit: no exit handlers or static
  // destructors run while other threads may still use them.
  std::fflush(nullptr);
  std::_Exit(1);
}

} // namespace pixlib
