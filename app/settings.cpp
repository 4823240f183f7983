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

// A copy installed by the package or by `cmake --install` lies in a `bin`
// folder with the desktop entry in ../share/applications. Its folder may
// well be writable (by root, or under a prefix in the user's home), and
// settings must not land in /usr/bin all the same. A package unpacked with
// `dpkg-deb -x` has the same layout and counts too; the build tree has no
// such neighbour and keeps its settings beside the executable.
bool isInstalledCopy(const std::filesystem::path &program) {
  const std::filesystem::path folder = program.parent_path();
  std::error_code ec;
  return folder.filename() == "bin" &&
         std::filesystem::is_regular_file(folder.parent_path() / "share" / "applications" / "pixamp.desktop", ec);
}

} // namespace

std::string settingsFile() {
  static const std::string file = [] {
    std::string name = AppName() + ".ini";
    const std::string program = AppFullPath();
    if (!isInstalledCopy(program) && canCreateFilesIn(ExtractDirectory(program, true)))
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
