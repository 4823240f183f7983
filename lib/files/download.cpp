// One entry of a downloaded zip archive, through the zip reader.
#include "files/download.h"

#include "base/newfile.h"
#include "files/filesystem.h"
#include "unzip/unzip.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace pixlib {

namespace {

constexpr char kMemoryTarget[] = "memory";

struct ZipCloser {
  void operator()(HZipData *hz) const { CloseZipU(hz); }
};
using OpenedZip = std::unique_ptr<HZipData, ZipCloser>;

struct FreeDeleter {
  void operator()(char *p) const { std::free(p); }
};

// The buffer is as large as the entry's record says, and a damaged or
// hostile record may say up to 4 GiB: calloc leaves the pages the data never
// reaches untouched, and a size the system cannot give ends in null rather
// than an exception. Beyond 4 GiB no memory extraction can take it.
std::string entryText(HZIP hz, int index, std::uint64_t size) {
  if (size == 0 || size > std::numeric_limits<std::uint32_t>::max())
    return {};
  const std::unique_ptr<char, FreeDeleter> buffer(static_cast<char *>(std::calloc(size, 1)));
  if (!buffer || UnzipItem(hz, index, buffer.get(), static_cast<std::uint32_t>(size)) != ZipOk)
    return {};
  const char *text = buffer.get();
  const void *zero = std::memchr(text, '\0', size);
  return std::string(text, zero ? static_cast<const char *>(zero) - text : size);
}

// The entry is written under a new hidden name beside the target and takes
// the target's name only once whole: an extraction that fails halfway
// leaves an older file there as it was, and no part-written one. Folders
// made for it go again on failure.
std::string extractToFile(HZIP hz, int index, const std::string &target) {
  std::vector<std::filesystem::path> made; // the deepest first
  std::error_code ignored;
  for (auto folder = std::filesystem::path(target).parent_path();
       !folder.empty() && !std::filesystem::exists(folder, ignored); folder = folder.parent_path())
    made.push_back(folder);
  if (!made.empty())
    std::filesystem::create_directories(made.front(), ignored);
  const std::string part =
      createNewFile(ExtractDirectory(target, true) + "." + ExtractFilename(target) + ".", ".part");
  if (!part.empty() && UnzipItem(hz, index, part.c_str()) == ZipOk) {
    std::error_code moved;
    std::filesystem::rename(part, target, moved);
    if (!moved)
      return target;
  }
  if (!part.empty())
    std::filesystem::remove(part, ignored);
  for (const auto &folder : made)
    std::filesystem::remove(folder, ignored);
  return {};
}

} // namespace

// Only results of ZipOk count: the reader reports damage, a missing entry or
// a target it cannot write through its codes, and a path handed back after
// such a failure would claim a file that is not there.
std::string unzipFileFromUrl(std::string url, std::string entryName, std::string target) {
  const std::string archive = httpget(std::move(url));
  if (archive.empty())
    return {};
  const OpenedZip zip(OpenZip(archive.data(), static_cast<std::uint32_t>(archive.size()), nullptr));
  if (!zip)
    return {};
  int index = -1;
  ZIPENTRY entry;
  if (FindZipItem(zip.get(), entryName.c_str(), true, &index, &entry) != ZipOk)
    return {};
  if (target == kMemoryTarget)
    return entryText(zip.get(), index, entry.size);
  return extractToFile(zip.get(), index, target);
}

} // namespace pixlib
