// A small file system of its own for one test: a full disk or a read-only
// folder that even root cannot write (mounting needs root).
#pragma once

#include <filesystem>
#include <string>
#include <sys/mount.h>

namespace testing_support {

class Mount {
public:
  Mount(const std::filesystem::path &where, const std::string &options) : where_(where) {
    std::filesystem::create_directories(where);
    mounted_ = ::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~Mount() {
    if (mounted_)
      ::umount2(where_.c_str(), MNT_DETACH);
  }
  Mount(const Mount &) = delete;
  Mount &operator=(const Mount &) = delete;
  bool mounted() const { return mounted_; }
  bool makeReadOnly() { return ::mount("tmpfs", where_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0; }

private:
  std::filesystem::path where_;
  bool mounted_;
};

} // namespace testing_support
