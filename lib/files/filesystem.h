// Paths, file names and the running executable's own location.
//
// Paths are byte strings whose only folder separator is the platform's native
// one (`/` here); the other slash is an ordinary character to these functions.
#pragma once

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

/// The full path of the running executable; empty if the system cannot tell.
std::string AppFullPath();

/// The executable's file name without its extension ("pixamp").
std::string AppName();

/// Makes the executable's folder the current directory; failure is ignored.
void AppSetWorkingDir();

/// Makes `folder` the current directory; failure is ignored.
void AppSetWorkingDir(const std::string &folder);

namespace detail {
// The name rules with the separator as a parameter, so both the native and
// the Windows rules can be exercised on any platform.
std::string extractDirectory(const std::string &path, bool include, char sep);
std::string extractFilename(const std::string &path, char sep);
std::string changeExtension(const std::string &path, const std::string &extension, char sep);
} // namespace detail

} // namespace pixlib
