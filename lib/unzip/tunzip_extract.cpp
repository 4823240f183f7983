#include "tunzip.h"

#include "decrypted_entry.h"
#include "pkware.h"
#include "unzip_platform.h"

#include <minizip/unzip.h>
#include <zlib.h>

#include <string>
#include <utility>

namespace pixlib {

namespace {

constexpr unsigned kTransferSize = 16384;
constexpr uLong kEncryptedFlag = 1;
constexpr uLong kSizesAfterDataFlag = 8;

// The folder part of `fn` (with its separator) and the file part.
std::pair<std::string, std::string> splitTarget(const std::string &fn) {
  const std::size_t cut = fn.find_last_of("/\\");
  if (cut == std::string::npos)
    return {std::string(), fn};
  return {fn.substr(0, cut + 1), fn.substr(cut + 1)};
}

} // namespace

ZRESULT TUnzip::openCurrentForReading() {
  unz_file_info64 info;
  if (unzGetCurrentFileInfo64(archive, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
    return ZipCorrupt;
  // minizip built without bzip2 would hand out such entries still compressed.
  if (info.compression_method != 0 && info.compression_method != Z_DEFLATED)
    return ZipFlate;
  expectedCrc_ = static_cast<std::uint32_t>(info.crc);
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  if (!(info.flag & kEncryptedFlag))
    return unzOpenCurrentFile(archive) == UNZ_OK ? ZipOk : ZipCorrupt;
  if (!password)
    return ZipPassword;
  int method = 0;
  int level = 0;
  if (unzOpenCurrentFile2(archive, &method, &level, 1) != UNZ_OK)
    return ZipCorrupt;
  detail::PkwareKeys keys(password->c_str());
  unsigned char header[detail::kPkwareHeaderSize];
  const unsigned char check = static_cast<unsigned char>(
      (info.flag & kSizesAfterDataFlag) ? (info.dosDate >> 8) & 0xff : (info.crc >> 24) & 0xff);
  ZRESULT result = ZipOk;
  if (unzReadCurrentFile(archive, header, sizeof header) != detail::kPkwareHeaderSize)
    result = ZipCorrupt;
  else if (!detail::pkwareHeaderMatches(keys, header, check))
    result = ZipPassword;
  if (result != ZipOk) {
    unzCloseCurrentFile(archive);
    return result;
  }
  decrypted_ = std::make_unique<detail::DecryptedEntry>(archive, keys, method, info.uncompressed_size);
  return ZipOk;
}

int TUnzip::readCurrent(void *buf, unsigned len) {
  const int n = decrypted_ ? decrypted_->read(buf, len) : unzReadCurrentFile(archive, buf, len);
  if (n > 0)
    crc_ = static_cast<std::uint32_t>(crc32(crc_, static_cast<const Bytef *>(buf), static_cast<uInt>(n)));
  return n;
}

bool TUnzip::currentAtEnd() { return decrypted_ ? decrypted_->atEnd() : unzeof(archive) == 1; }

void TUnzip::closeCurrent() {
  decrypted_.reset();
  unzCloseCurrentFile(archive);
}

ZRESULT TUnzip::Unzip(int index, void *dst, std::uint32_t len, std::uint32_t kind) {
  if (kind < ZipToHandle || kind > ZipToMemory)
    return ZipArgs;
  // An empty buffer may well have no address; anything else needs one.
  if (dst == nullptr && !(kind == ZipToMemory && len == 0))
    return ZipArgs;
  if (kind == ZipToMemory)
    return unzipToMemory(index, dst, len);
  return unzipToFile(index, dst, kind);
}

ZRESULT TUnzip::unzipToMemory(int index, void *buf, std::uint32_t len) {
  if (index < 0)
    return ZipArgs;
  if (index != open_item) {
    closeOpenItem();
    if (index >= entryCount())
      return ZipArgs;
    ZRESULT result = goTo(index);
    if (result == ZipOk)
      result = openCurrentForReading();
    if (result != ZipOk)
      return result;
    open_item = index;
  }
  // Damage shows in the checksum once the last piece is out, like any other
  // failure halfway: the data already given stays given.
  const int n = readCurrent(buf, len);
  if (n > 0)
    return !currentAtEnd() ? ZipMore : crcMatches() ? ZipOk : ZipCorrupt;
  const bool atEnd = n == 0 && currentAtEnd();
  const bool intact = crcMatches();
  closeOpenItem();
  return !atEnd ? ZipFlate : intact ? ZipOk : ZipCorrupt;
}

ZRESULT TUnzip::copyCurrentTo(int fd, const ZIPENTRY &ze) {
  const ZRESULT opened = openCurrentForReading();
  return opened == ZipOk ? copyOpenEntryTo(fd, ze) : opened;
}

ZRESULT TUnzip::copyOpenEntryTo(int fd, const ZIPENTRY &ze) {
  ZRESULT result = ZipOk;
  if (!buffer)
    buffer.reset(new char[kTransferSize]);
  for (;;) {
    const int n = readCurrent(buffer.get(), kTransferSize);
    if (n == 0) {
      result = !currentAtEnd() ? ZipFlate : crcMatches() ? ZipOk : ZipCorrupt;
      break;
    }
    if (n < 0) {
      result = ZipFlate;
      break;
    }
    if (!detail::fileWrite(fd, buffer.get(), static_cast<std::size_t>(n))) {
      result = ZipWriteFailed;
      break;
    }
  }
  closeCurrent();
  if (result == ZipOk)
    detail::fileSetTimes(fd, ze.access_time, ze.modify_time);
  return result;
}

ZRESULT TUnzip::unzipToFile(int index, void *dst, std::uint32_t kind) {
  closeOpenItem();
  if (index < 0 || index >= entryCount())
    return ZipArgs;
  ZIPENTRY ze;
  const ZRESULT result = entryAt(index, &ze);
  if (result != ZipOk)
    return result;
  const bool isFolder = (ze.attributes & ZipAttrDirectory) != 0;

  if (kind == ZipToHandle)
    return isFolder ? ZipOk : copyCurrentTo(*static_cast<const int *>(dst), ze);

  const std::string fn = static_cast<const char *>(dst);
  const auto [folder, file] = isFolder ? std::make_pair(fn, std::string()) : splitTarget(fn);
  const bool absolute = detail::isAbsolutePath(folder);
  const std::string root = absolute ? std::string() : base_dir;
  const std::string target = root + folder + file;
  if (target.size() >= detail::kMaxPath)
    return ZipArgs;
  EnsureDirectory(root.empty() ? nullptr : root.c_str(), folder.c_str());
  if (isFolder)
    return ZipOk;

  // The entry is opened first: a wrong or missing password leaves an
  // existing file at the target as it was.
  const ZRESULT opened = openCurrentForReading();
  if (opened != ZipOk)
    return opened;
  int fd = -1;
  if (!detail::fileCreate(target, (ze.attributes & ZipAttrReadOnly) != 0, &fd)) {
    closeCurrent();
    return ZipNoFile;
  }
  const ZRESULT copied = copyOpenEntryTo(fd, ze);
  detail::fileClose(fd);
  return copied;
}

} // namespace pixlib
