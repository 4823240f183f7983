// Helpers of the zip reader tests: temporary folders, archives made by the
// real `zip` and Python's `zipfile`, file contents, environment guards.
#pragma once

#include "unzip/unzip.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pixlib::testing {

/// A fresh folder under the system's temporary folder, removed with all its
/// contents on destruction. `path()` ends without a separator.
class TempFolder {
public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder &) = delete;
  TempFolder &operator=(const TempFolder &) = delete;
  const std::string &path() const { return path_; }
  std::string operator/(const std::string &name) const { return path_ + "/" + name; }

private:
  std::string path_;
};

/// Runs `command` with /bin/sh in `folder`; fails the current test when it
/// does not exit with 0.
void runIn(const std::string &folder, const std::string &command);

/// Runs the Python program `script` in `folder`.
void runPython(const std::string &folder, const std::string &script);

void writeFile(const std::string &path, const std::string &content);
std::string readFile(const std::string &path);
std::vector<std::string> listTree(const std::string &folder);

/// Sets an environment variable for its lifetime and restores the old value.
class EnvGuard {
public:
  EnvGuard(const char *name, const char *value);
  ~EnvGuard();

private:
  std::string name_;
  std::string old_;
  bool hadOld_;
};

/// Makes `folder` the current directory for its lifetime.
class CurrentDirGuard {
public:
  explicit CurrentDirGuard(const std::string &folder);
  ~CurrentDirGuard();

private:
  std::string old_;
};

/// The whole entry `index` read into memory in pieces of `piece` bytes; the
/// last result in `*result`.
std::string unzipToString(HZIP hz, int index, std::uint32_t piece, ZRESULT *result);

/// The index of the entry stored under `name`; -1 when there is none.
int indexOf(HZIP hz, const char *name);

} // namespace pixlib::testing
