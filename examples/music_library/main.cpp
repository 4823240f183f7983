// Tries the SQLite widgets on a database: the one named on the command line,
// or a small music library made in memory.
#include "library.h"
#include "library_window.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include <cstdio>
#include <cstdlib>

namespace {

const char *const kUsage = "usage: music_library [FLTK options] [SQLite database]\n";

} // namespace

int main(int argc, char **argv) {
  // FLTK's own options (-geometry, -scheme...) come first; a database name
  // may follow.
  int next = 1;
  if (Fl::args(argc, argv, next) == 0 || argc - next > 1 || (next < argc && argv[next][0] == '-')) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const music::Library library = next < argc ? music::Library::open(argv[next]) : music::Library::sample();
  if (!library.problem().empty()) {
    std::fprintf(stderr, "music_library: %s\n", library.problem().c_str());
    if (std::getenv("DISPLAY")) {
      fl_message_title("Music library");
      fl_alert("%s", library.problem().c_str());
    }
    return 1;
  }
  music::LibraryWindow window(library.db(), *library.view(), library.title());
  window.show(argc, argv);
  return Fl::run();
}
