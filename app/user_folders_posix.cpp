// The XDG folders are read from user-dirs.dirs, the file xdg-user-dir itself
// sources, so start-up never has to run a shell for them.
#include "user_folders.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <unistd.h>

namespace {

std::string homeFolder() {
  if (const char *home = std::getenv("HOME"); home && *home)
    return home;
  if (const passwd *pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
    return pw->pw_dir;
  return "/";
}

// The value of `XDG_<KIND>_DIR="..."`: "$HOME" or "$HOME/..." or an
// absolute path, with backslash escapes as a shell reads them inside double
// quotes. Anything else is not a folder the file may name.
std::string folderFromLine(const std::string &line, const std::string &key) {
  const std::string start = key + "=\"";
  if (line.compare(0, start.size(), start) != 0)
    return "";
  std::string value;
  bool escaped = false;
  for (std::size_t i = start.size(); i < line.size(); ++i) {
    const char c = line[i];
    if (escaped) {
      value += c;
      escaped = false;
    } else if (c == '\\') {
      escaped = true;
    } else if (c == '"') {
      if (value == "$HOME" || value.compare(0, 6, "$HOME/") == 0)
        return homeFolder() + value.substr(5);
      return !value.empty() && value.front() == '/' ? value : "";
    } else {
      value += c;
    }
  }
  return ""; // no closing quote
}

std::string namedFolder(const char *kind) {
  std::ifstream dirs(userConfigFolder() + "/user-dirs.dirs");
  const std::string key = std::string("XDG_") + kind + "_DIR";
  std::string named;
  // The last line for a key wins, as when the shell sources the file.
  for (std::string line; std::getline(dirs, line);)
    if (std::string folder = folderFromLine(line, key); !folder.empty())
      named = folder;
  return named;
}

} // namespace

std::string userFolder(UserFolder kind) {
  const bool pictures = kind == UserFolder::Pictures;
  std::string folder = namedFolder(pictures ? "PICTURES" : "MUSIC");
  return folder.empty() ? homeFolder() + (pictures ? "/Pictures" : "/Music") : folder;
}

std::string userConfigFolder() {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  return config && *config == '/' ? config : homeFolder() + "/.config";
}

bool canCreateFilesIn(const std::string &folder) { return ::access(folder.c_str(), W_OK | X_OK) == 0; }
