#include "settings.h"

#include "files/filesystem.h"
#include "serialize/serialize.h"
#include "threads/threads.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

using namespace pixlib;

namespace {

std::string homeFolder() {
  if (const char *home = std::getenv("HOME"); home && *home)
    return home;
  if (const passwd *pw = ::getpwuid(::getuid()))
    return pw->pw_dir;
  return "/";
}

std::string withTrailingSeparator(std::string folder) {
  if (folder.empty() || folder.back() != kPathSeparator)
    folder += kPathSeparator;
  return folder;
}

// `kind` is an xdg-user-dir name such as PICTURES; `fallback` is the folder
// under HOME when the tool is missing or answers nothing usable.
std::string userFolder(const char *kind, const char *fallback) {
  std::string answer = exec((std::string("xdg-user-dir ") + kind + " 2>/dev/null").c_str());
  while (!answer.empty() && (answer.back() == '\n' || answer.back() == '\r'))
    answer.pop_back();
  if (answer.empty() || answer.front() != '/')
    answer = homeFolder() + "/" + fallback;
  return withTrailingSeparator(answer);
}

std::string configFolder() {
  const char *config = std::getenv("XDG_CONFIG_HOME");
  std::string base = (config && *config == '/') ? config : homeFolder() + "/.config";
  return base + "/pixamp/";
}

} // namespace

std::string settingsFile() {
  static const std::string file = [] {
    std::string name = AppName() + ".ini";
    if (::access(ExtractDirectory(AppFullPath(), true).c_str(), W_OK) == 0)
      return name;
    return configFolder() + name;
  }();
  return file;
}

std::vector<std::string> defaultFolders() {
  return {userFolder("PICTURES", "Pictures"), userFolder("MUSIC", "Music")};
}

void loadFolders(std::vector<std::string> &ini) {
  ini.clear();
  try {
    serializeSaveLoad(settingsFile(), ini, false, false, false);
  } catch (const std::exception &) {
    ini.clear(); // an unreadable file is as good as none: start from the defaults
  }
  if (ini.size() < 2) {
    std::vector<std::string> defaults = defaultFolders();
    ini.insert(ini.end(), defaults.begin() + static_cast<long>(ini.size()), defaults.end());
  }
}

void saveFolders(std::vector<std::string> &ini) {
  const std::string file = settingsFile();
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  try {
    serializeSaveLoad(file, ini, true, false, false);
  } catch (const std::exception &) {
    // A disk that fills up mid-write: the list in memory still holds the folders.
  }
}
