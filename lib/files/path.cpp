/*
 * Splits paths into folder, file name and extension, and replaces extensions; the detail functions
 * take the separator, the public ones pass kPathSeparator, and the last two apply them to
 * AppFullPath.
 */
#include "files/filesystem.h"

namespace pixlib {
namespace detail {

// For "/a/b.txt" this gives "/a/" with include and "/a" without; a bare name comes back whole
// without it.
std::string extractDirectory(const std::string &path, bool include, char sep) {
  // A missing separator is npos; npos + 1 wraps to 0, which is what makes a
  // bare name give an empty folder when the separator is wanted.
  std::size_t n = path.rfind(sep);
  if (include)
    ++n;
  return path.substr(0, n);
}

std::string extractFilename(const std::string &path, char sep) {
  std::size_t pos = path.rfind(sep);
  return pos == std::string::npos ? path : path.substr(pos + 1);
}

// Only a dot after the last separator starts the extension, which `extension` replaces with its
// own dot: "a.b/c" plus ".x" gives "a.b/c.x", and "d/e.tar.gz" gives "d/e.tar.x".
std::string changeExtension(const std::string &path, const std::string &extension, char sep) {
  std::size_t nameStart = path.rfind(sep);
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  std::size_t dot = path.rfind('.');
  std::size_t stemEnd = (dot == std::string::npos || dot < nameStart) ? path.size() : dot;
  return path.substr(0, stemEnd) + extension;
}

} // namespace detail

std::string ExtractDirectory(std::string path, bool include) {
  return detail::extractDirectory(path, include, kPathSeparator);
}

std::string ExtractFilename(const std::string &path) {
  return detail::extractFilename(path, kPathSeparator);
}

std::string ExtractFilenameNoExt(const std::string &path) {
  return ChangeExtension(ExtractFilename(path), "");
}

// The text after the last dot anywhere in the path; a path with no dot comes back whole.
std::string ExtractExtention(const std::string &path) {
  std::size_t dot = path.rfind('.');
  return dot == std::string::npos ? path : path.substr(dot + 1);
}

std::string ChangeExtension(const std::string &path, const std::string &extension) {
  return detail::changeExtension(path, extension, kPathSeparator);
}

std::string AppName() { return ChangeExtension(ExtractFilename(AppFullPath()), ""); }

// The overload receives the folder with its trailing separator.
void AppSetWorkingDir() { AppSetWorkingDir(ExtractDirectory(AppFullPath(), true)); }

} // namespace pixlib
