// How processPipe::ErrorExit reaches a window without the core of this group
// depending on a toolkit: a target that can show alerts installs one here.
#pragma once

#include <string>

namespace pixlib::detail {

/// Shows `message` as a fatal error and ends the process, or returns when it
/// cannot be shown, leaving standard error to carry it.
using FatalAlert = void (*)(const std::string &message);

/// Installs `alert`; returns the one it replaces (none at first).
FatalAlert setFatalAlert(FatalAlert alert);

} // namespace pixlib::detail
