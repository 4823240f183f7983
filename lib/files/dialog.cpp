/*
 * Shows FLTK's native chooser for one existing file and returns the chosen file's path, or an
 * empty string.
 */
#include "files/filesystem.h"

#include <FL/Fl_Native_File_Chooser.H>

namespace pixlib {

std::string fileDialog(std::string title, std::string filter, std::string folder) {
  Fl_Native_File_Chooser chooser(Fl_Native_File_Chooser::BROWSE_FILE);
  chooser.title(title.c_str());
  chooser.options(Fl_Native_File_Chooser::PREVIEW);
  chooser.filter(filter.c_str());
  chooser.directory(folder.c_str());
  // FLTK reports a cancel or a failure as nonzero.
  if (chooser.show() != 0)
    return {};
  const char *name = chooser.filename();
  // chosenFile recovers a non-UTF-8 name that the chooser handed back in display form.
  return name ? detail::chosenFile(name) : "";
}

} // namespace pixlib
