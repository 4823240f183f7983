// The remembered folders: where they are kept and what they start as.
#pragma once

#include <string>
#include <vector>

/// The settings file: the program's name with ".ini", in the working
/// directory (the executable's folder) when that folder can be written and
/// is not an installed one; otherwise in $XDG_CONFIG_HOME/pixamp/
/// (~/.config/pixamp/). A copy counts as installed when its folder is named
/// `bin` and ../share/applications/pixamp.desktop exists beside it, whoever
/// runs it: so the package's /usr/bin/pixamp keeps its settings per user,
/// even for root, while the build tree keeps them beside the executable.
/// Decided once per process.
std::string settingsFile();

/// The user's pictures and music folders as the desktop names them (on
/// Linux, XDG's user-dirs.dirs), else ~/Pictures/ and ~/Music/; each ends in
/// the path separator.
std::vector<std::string> defaultFolders();

/// Replaces `ini` with the remembered folders. A missing, empty or damaged
/// file gives the defaults, and a list shorter than two is completed with
/// them: the dialogs always have two start folders.
void loadFolders(std::vector<std::string> &ini);

/// Writes `ini` to the settings file. A failed write is not reported and
/// never throws: the folders stay remembered in memory for this run.
void saveFolders(std::vector<std::string> &ini);
