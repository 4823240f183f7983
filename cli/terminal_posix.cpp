/*
 * Treats standard error as live only when it is a terminal and TERM is set and is not "dumb", then
 * asks the terminal for its width.
 */
#include "terminal.h"

#include <cstdlib>
#include <cstring>
#include <sys/ioctl.h>
#include <unistd.h>

bool stderrIsLiveTerminal(int &columns) {
  columns = 80;
  const char *term = std::getenv("TERM");
  if (!::isatty(STDERR_FILENO) || !term || !*term || std::strcmp(term, "dumb") == 0)
    return false;
  winsize size{};
  // A failed ioctl or a width of zero keeps 80.
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
    columns = size.ws_col;
  return true;
}
