// POSIX side of the folder listings: opendir/readdir with wildcard matching
// stand in for the find-file calls, the environment for variable expansion
// and the current folder for the absolute-path step. Only POSIX code lives
// here.
#include "files/listing.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pixlib::detail {

namespace {

// One character of a UTF-8 name: its lead byte and the continuation bytes
// after it. A stray byte counts alone, so names that are not UTF-8 match too.
const char *nextCharacter(const char *text) {
  const auto lead = static_cast<unsigned char>(*text++);
  if (lead >= 0xC0)
    for (int i = 0; i < 3 && (static_cast<unsigned char>(*text) & 0xC0) == 0x80; ++i)
      ++text;
  return text;
}

// The type readdir gives, when the file system gives one, spares a stat per
// entry; links are looked through only to keep linked folders out of file
// lists.
EntryKind kindOf(DIR *folder, const dirent &entry) {
  struct stat status;
  switch (entry.d_type) {
  case DT_DIR:
    return EntryKind::folder;
  case DT_LNK:
    break;
  case DT_UNKNOWN:
    if (::fstatat(::dirfd(folder), entry.d_name, &status, AT_SYMLINK_NOFOLLOW) != 0)
      return EntryKind::file;
    if (S_ISDIR(status.st_mode))
      return EntryKind::folder;
    if (!S_ISLNK(status.st_mode))
      return EntryKind::file;
    break;
  default:
    return EntryKind::file;
  }
  if (::fstatat(::dirfd(folder), entry.d_name, &status, 0) == 0 && S_ISDIR(status.st_mode))
    return EntryKind::folderLink;
  return EntryKind::file;
}

} // namespace

bool matchesWildcard(const char *pattern, const char *name) {
  // Greedy matching that widens only the last star on a mismatch: enough for
  // `*`, and the work stays within pattern length times name length.
  const char *afterStar = nullptr;
  const char *starName = nullptr;
  while (*name) {
    if (*pattern == '*') {
      afterStar = ++pattern;
      starName = name;
    } else if (*pattern == '?') {
      ++pattern;
      name = nextCharacter(name);
    } else if (*pattern == *name) {
      ++pattern;
      ++name;
    } else if (afterStar) {
      pattern = afterStar;
      name = starName = nextCharacter(starName);
    } else {
      return false;
    }
  }
  while (*pattern == '*')
    ++pattern;
  // As on Windows, a final ".*" may stand for nothing: "*.*" is every name.
  return *pattern == '\0' || std::strcmp(pattern, ".*") == 0;
}

void findEntries(const std::string &pattern, void (*visit)(const char *name, EntryKind kind, void *context),
                 void *context) {
  const std::size_t separator = pattern.rfind('/');
  const std::string folder = separator == std::string::npos ? "." : pattern.substr(0, separator + 1);
  const char *wildcard = pattern.c_str() + (separator == std::string::npos ? 0 : separator + 1);
  DIR *entries = ::opendir(folder.c_str());
  if (!entries)
    return;
  while (const dirent *entry = ::readdir(entries))
    if (matchesWildcard(wildcard, entry->d_name))
      visit(entry->d_name, kindOf(entries, *entry), context);
  ::closedir(entries);
}

std::string fullPath(const std::string &path) {
  if (!path.empty() && path[0] == '/')
    return path;
  char current[PATH_MAX];
  if (!::getcwd(current, sizeof current))
    return path;
  return std::string(current) + "/" + path;
}

std::string expandEnvironment(const std::string &text) {
  std::string expanded;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t open = text.find('%', at);
    const std::size_t close = open == std::string::npos ? open : text.find('%', open + 1);
    if (close == std::string::npos) {
      expanded.append(text, at, std::string::npos);
      break;
    }
    expanded.append(text, at, open - at);
    const std::string name = text.substr(open + 1, close - open - 1);
    const char *value = name.empty() ? nullptr : std::getenv(name.c_str());
    if (value) {
      expanded += value;
      at = close + 1;
    } else {
      // Only the sign is kept: the closing one may open the next reference,
      // as in %unknown%HOME%.
      expanded += '%';
      at = open + 1;
    }
  }
  return expanded;
}

} // namespace pixlib::detail
