// Paths, file names, the file manager, file dialogs and the running
// executable's own location.
//
// Paths are byte strings whose only folder separator is the platform's native
// one (`/` here); the other slash is an ordinary character to these functions.
#pragma once

#include "base/exe.h"

#include <string>

namespace pixlib {

/// The folder separator the name functions recognise on this platform.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

/// The folder part of `path`: up to its last separator, including that
/// separator when `include` is true. Without a separator the path comes back
/// whole when `include` is false and empty when it is true.
std::string ExtractDirectory(std::string path, bool include);

/// The text after the last separator; the whole path when there is none.
std::string ExtractFilename(const std::string &path);

/// The file name without its last dot and what follows it.
std::string ExtractFilenameNoExt(const std::string &path);

/// The text after the last dot anywhere in `path` (folders included); the
/// whole string when it has no dot.
std::string ExtractExtention(const std::string &path);

/// `path` with the file name's extension replaced by `extension`, which
/// carries its own dot; an empty extension removes the old one with its dot.
/// A dot in a folder name is never taken for the extension.
std::string ChangeExtension(const std::string &path, const std::string &extension);

/// Whether anything (a file, a folder, ...) exists at `path`: false when the
/// status query finds nothing there. Other failures of the query (such as
/// an access error) raise boost::filesystem::filesystem_error.
bool fileExits(std::string path);

/// Opens a file-manager window with the file at `path` (UTF-8; a relative
/// path is taken from the current folder) selected: through the desktop's
/// file-manager service, or else by opening its folder. If neither can be
/// started, tries once more 200 ms later. Returns whether a file manager
/// was reached or started.
bool ExplorerGoTo(const std::string &path);

/// Shows the native file chooser for one existing file, with `title`, the
/// FLTK `filter` ("Description\t*.{jpg,jpeg}", several separated by line
/// feeds) and the start `folder`. Returns the chosen file's full path as the
/// system names it (bytes that need not be UTF-8), or an empty string on
/// cancel or when the chooser fails. Call it from the thread that runs FLTK.
/// It comes in pixamp::files_dialog, which brings the toolkit with it.
std::string fileDialog(std::string title, std::string filter, std::string folder);

/// The executable's file name without its extension ("pixamp").
std::string AppName();

/// Makes the executable's folder the current directory; failure is ignored.
void AppSetWorkingDir();

namespace detail {
// The name rules with the separator as a parameter, so both the native and
// the Windows rules can be exercised on any platform.
std::string extractDirectory(const std::string &path, bool include, char sep);
std::string extractFilename(const std::string &path, char sep);
std::string changeExtension(const std::string &path, const std::string &extension, char sep);

/// The file a chooser's answer `chosen` stands for: `chosen` itself, unless
/// no such file exists and the chooser has shown a name that is not UTF-8
/// in its display form; then the one file of that folder whose name it
/// shows.
std::string chosenFile(const std::string &chosen);

/// The file:// URI of an absolute path, every byte outside the unreserved
/// characters and "/" percent-encoded.
std::string fileUri(const std::string &absolutePath);
} // namespace detail

} // namespace pixlib
