#include "pixamp.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char **argv) {
  int rc = 1;
  try {
    rc = runPixamp(argc, argv);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "pixamp: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "pixamp: unexpected failure\n");
  }
  // A conversion may still be running on its worker thread and using the
  // texts, the widgets and the libraries' own static state. Running static
  // destructors under it could crash, so the process ends here without them;
  // nothing of value is kept only in memory (settings are saved as they change).
  std::cout.flush();
  std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
  __lsan_do_leak_check(); // the quick exit below skips the sanitizer's own check
#endif
  std::_Exit(rc);
}
