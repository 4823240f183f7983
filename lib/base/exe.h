// The running executable's own location: the bottom of the library, used by
// the file helpers and by the program search of child processes alike.
#pragma once

#include <string>

namespace pixlib {

/// The full path of the running executable; empty if the system cannot tell.
std::string AppFullPath();

/// Makes `folder` the current directory; failure is ignored.
void AppSetWorkingDir(const std::string &folder);

} // namespace pixlib
