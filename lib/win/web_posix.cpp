// POSIX side of opening web pages: the desktop's xdg-open.
// Only generic freedesktop code lives here.
#include "base/spawn.h"
#include "win/win.h"

namespace pixlib {

void OpenWebsite(const char *address) {
  if (address)
    startDetached({"xdg-open", address});
}

} // namespace pixlib
