// POSIX side of the interface language: the session's locale variables,
// then the system's locale files. Only generic UNIX code lives here.
#include "win/win.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace pixlib {
namespace {

// The value of LANG in a shell-style assignment file such as /etc/default/locale.
std::string langFromFile(const char *path) {
  std::ifstream in(path);
  std::string line;
  std::string found;
  while (std::getline(in, line)) {
    const std::string key = "LANG=";
    if (line.compare(0, key.size(), key) != 0)
      continue;
    found = line.substr(key.size());
    if (found.size() >= 2 && (found.front() == '"' || found.front() == '\'') &&
        found.back() == found.front())
      found = found.substr(1, found.size() - 2);
  }
  return found;
}

std::string sessionLocale() {
  for (const char *name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char *value = std::getenv(name);
    if (value && *value)
      return value;
  }
  for (const char *file : {"/etc/default/locale", "/etc/locale.conf"}) {
    std::string value = langFromFile(file);
    if (!value.empty())
      return value;
  }
  return {};
}

} // namespace

int GetLanguage() { return languageFromLocale(sessionLocale()); }

} // namespace pixlib
