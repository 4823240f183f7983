#include "unzip/unzip.h"

#include "unzip_platform.h"

namespace pixlib {

namespace {

void ensureFolder(const std::string &path) {
  if (!detail::pathExists(path))
    detail::makeDirectory(path);
}

} // namespace

void EnsureDirectory(const char *rootdir, const char *dir) {
  const std::string root = rootdir != nullptr ? rootdir : "";
  if (rootdir != nullptr)
    ensureFolder(root);
  if (dir == nullptr)
    return;
  // Each folder before a separator, outside in; a separator in first place
  // is the root of an absolute name, not the end of a folder.
  const std::string folders = dir;
  for (std::size_t i = 1; i < folders.size(); ++i)
    if (folders[i] == '/' || folders[i] == '\\')
      ensureFolder(root + folders.substr(0, i));
  if (!folders.empty())
    ensureFolder(root + folders);
}

} // namespace pixlib
