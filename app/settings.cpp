#include "settings.h"

#include "files/filesystem.h"
#include "serialize/serialize.h"
#include "user_folders.h"

#include <filesystem>

using namespace pixlib;

namespace {

std::string withTrailingSeparator(std::string folder) {
  if (folder.empty() || folder.back() != kPathSeparator)
    folder += kPathSeparator;
  return folder;
}

} // namespace

std::string settingsFile() {
  static const std::string file = [] {
    std::string name = AppName() + ".ini";
    if (canCreateFilesIn(ExtractDirectory(AppFullPath(), true)))
      return name;
    return userConfigFolder() + kPathSeparator + "pixamp" + kPathSeparator + name;
  }();
  return file;
}

std::vector<std::string> defaultFolders() {
  return {withTrailingSeparator(userFolder(UserFolder::Pictures)),
          withTrailingSeparator(userFolder(UserFolder::Music))};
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
