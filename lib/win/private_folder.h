// The per-user folder that stands in for the session's runtime folder.
// POSIX code only; defined in instance_posix.cpp.
#pragma once

#include <string>

namespace pixlib::detail {

/// A descriptor (close-on-exec) of the folder `path`, made with mode 0700
/// when it is missing; -1 when it is not a folder of the effective user that
/// only they may write to, or is a symbolic link. The caller closes it.
int openPrivateFolder(const std::string &path);

} // namespace pixlib::detail
