/*
 * Test helpers for running shell commands and Python scripts in a folder, reading and writing
 * files, listing folders, and reading entries into memory. TempFolder owns a fresh temporary
 * folder for the life of a test, and EnvGuard and CurrentDirGuard restore an environment variable
 * or the current directory in their destructors, so the state comes back on any exit from the
 * test.
 */
#include "zip_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace pixlib::testing {

namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // mkdtemp fills in the XXXXXX of this buffer in place, making the name unique.
  std::string pattern = (fs::temp_directory_path() / "pixamp-unzip-XXXXXX").string();
  if (::mkdtemp(pattern.data()) == nullptr)
    ADD_FAILURE() << "mkdtemp failed";
  // Resolved, so it compares equal to what the system reports as the
  // current directory when the temporary folder lies behind a link.
  path_ = fs::canonical(pattern).string();
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  // Read-only files and folders made by the tests must not stop the cleanup.
  for (auto it = fs::recursive_directory_iterator(path_, ignored); it != fs::recursive_directory_iterator();
       it.increment(ignored))
    if (!it->is_symlink())
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
}

void runIn(const std::string &folder, const std::string &command) {
  const std::string line = "cd '" + folder + "' && " + command;
  const int status = std::system(line.c_str());
  // In a void helper ASSERT_EQ records the failure and returns only from this function; the
  // calling test goes on.
  ASSERT_EQ(status, 0) << line;
}

void runPython(const std::string &folder, const std::string &script) {
  // The script stays in the folder as make.py, so it appears in listings of that folder.
  writeFile(folder + "/make.py", script);
  runIn(folder, "python3 make.py");
}

void writeFile(const std::string &path, const std::string &content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
  ASSERT_TRUE(out.good()) << path;
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::vector<std::string> listTree(const std::string &folder) {
  std::vector<std::string> names;
  // Paths relative to `folder`, sorted so comparisons do not depend on the order the directory is
  // read in.
  for (const auto &entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

EnvGuard::EnvGuard(const char *name, const char *value) : name_(name) {
  const char *old = std::getenv(name);
  hadOld_ = old != nullptr;
  if (hadOld_)
    old_ = old;
  ::setenv(name, value, 1);
  ::tzset();
}

EnvGuard::~EnvGuard() {
  if (hadOld_)
    ::setenv(name_.c_str(), old_.c_str(), 1);
  else
    ::unsetenv(name_.c_str());
  ::tzset();
}

CurrentDirGuard::CurrentDirGuard(const std::string &folder) : old_(fs::current_path().string()) {
  fs::current_path(folder);
}

CurrentDirGuard::~CurrentDirGuard() { fs::current_path(old_); }

// Calls UnzipItem repeatedly while it gives ZipMore, appending each piece; as the call does not
// say how many bytes it filled, the count comes from the entry size, e.g. size 600 with piece 256
// appends 256, 256 and 88 bytes.
std::string unzipToString(HZIP hz, int index, std::uint32_t piece, ZRESULT *result) {
  ZIPENTRY ze;
  GetZipItem(hz, index, &ze);
  std::string whole;
  std::vector<char> buffer(piece);
  std::uint64_t remaining = ze.size;
  do {
    *result = UnzipItem(hz, index, buffer.data(), piece);
    const auto got = static_cast<std::uint32_t>(std::min<std::uint64_t>(remaining, piece));
    if (*result == ZipOk || *result == ZipMore) {
      whole.append(buffer.data(), got);
      remaining -= got;
    }
  } while (*result == ZipMore);
  return whole;
}

int indexOf(HZIP hz, const char *name) {
  // Returned unchanged if FindZipItem leaves the index alone.
  int index = -2;
  FindZipItem(hz, name, false, &index, nullptr);
  return index;
}

} // namespace pixlib::testing
