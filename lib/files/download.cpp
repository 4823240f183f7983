// One entry of a downloaded zip archive, through the zip reader.
#include "files/download.h"

#include "unzip/unzip.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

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
// than an exception.
std::string entryText(HZIP hz, int index, std::uint32_t size) {
  if (size == 0)
    return {};
  const std::unique_ptr<char, FreeDeleter> buffer(static_cast<char *>(std::calloc(size, 1)));
  if (!buffer || UnzipItem(hz, index, buffer.get(), size) != ZipOk)
    return {};
  const char *text = buffer.get();
  const void *zero = std::memchr(text, '\0', size);
  return std::string(text, zero ? static_cast<const char *>(zero) - text : size);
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
  return UnzipItem(zip.get(), index, target.c_str()) == ZipOk ? target : std::string();
}

} // namespace pixlib
