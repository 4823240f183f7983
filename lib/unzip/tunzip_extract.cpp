/*
 * Extracts entries of the open archive to memory in pieces, to a descriptor or to a named file.
 * openCurrentForReading reads the current entry's headers, checks the method and the password
 * header, and hands an EntryReader the data range and decryption keys. readCurrent feeds every
 * byte returned into a running CRC, which is compared with the record's once the reader reports
 * its end. Piecewise memory reads keep the entry open across calls through open_item, while file
 * extraction opens, copies and closes within one call. Both need goTo or entryAt to have made the
 * wanted entry minizip's current one.
 */
#include "tunzip.h"

#include "entry_headers.h"
#include "entry_reader.h"
#include "lufile.h"
#include "pkware.h"
#include "unzip_platform.h"

#include <zlib.h>

#include <optional>
#include <string>
#include <utility>

namespace pixlib {

namespace {

// Size of the lazily made buffer that carries each read to the output file.
constexpr unsigned kTransferSize = 16384;
// Bit 0 of the general-purpose flags marks an encrypted entry; bit 3 (value 8) marks sizes and CRC
// written after the data.
constexpr std::uint16_t kEncryptedFlag = 1;
constexpr std::uint16_t kSizesAfterDataFlag = 8;

// The folder part of `fn` (with its separator) and the file part.
std::pair<std::string, std::string> splitTarget(const std::string &fn) {
  // Splits after the last separator of either kind: "a/b\\c.txt" gives "a/b\\" and "c.txt", while
  // a bare "c.txt" gives an empty folder.
  const std::size_t cut = fn.find_last_of("/\\");
  if (cut == std::string::npos)
    return {std::string(), fn};
  return {fn.substr(0, cut + 1), fn.substr(cut + 1)};
}

} // namespace

ZRESULT TUnzip::openCurrentForReading() {
  detail::CentralHeader central;
  ZRESULT result = readCurrentCentral(&central);
  if (result != ZipOk)
    return result;
  // Other methods (bzip2, say) would otherwise be handed out still compressed.
  if (central.method != 0 && central.method != Z_DEFLATED)
    return ZipFlate;
  const bool encrypted = (central.flags & kEncryptedFlag) != 0;
  if (encrypted && !password)
    return ZipPassword;
  detail::LocalHeader local;
  result = readCurrentLocal(central, &local);
  if (result != ZipOk)
    return result;
  std::uint64_t dataAt = local.data_at;
  std::uint64_t packedSize = central.packed_size;
  std::optional<detail::PkwareKeys> keys;
  if (encrypted) {
    keys.emplace(password->c_str());
    unsigned char header[detail::kPkwareHeaderSize];
    // With sizes after the data, the CRC was not known when the encryption header was written, so
    // the check byte is the high byte of the DOS time instead.
    const unsigned char check = static_cast<unsigned char>(
        (central.flags & kSizesAfterDataFlag) ? (central.dos_datetime >> 8) & 0xff : (central.crc >> 24) & 0xff);
    // The header must fit inside the packed size and be read whole before it is checked.
    if (packedSize < sizeof header || lufreadat(header, sizeof header, dataAt, source_) != sizeof header)
      return ZipCorrupt;
    // The check decrypts the header and advances keys, so the same keys, moved into the reader,
    // continue with the first data byte.
    if (!detail::pkwareHeaderMatches(*keys, header, check))
      return ZipPassword;
    // The reader sees only the data that follows the header.
    dataAt += sizeof header;
    packedSize -= sizeof header;
  }
  expectedCrc_ = central.crc;
  // crc32 with a null buffer returns zlib's starting value.
  crc_ = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  reader_ = std::make_unique<detail::EntryReader>(source_, dataAt, packedSize, central.size, central.method,
                                                  std::move(keys));
  return ZipOk;
}

std::int64_t TUnzip::readCurrent(void *buf, std::uint64_t len) {
  const std::int64_t n = reader_->read(static_cast<unsigned char *>(buf), len);
  // Only bytes actually returned are checksummed; an error result leaves the CRC as it was.
  if (n > 0)
    crc_ = static_cast<std::uint32_t>(crc32_z(crc_, static_cast<const Bytef *>(buf), static_cast<z_size_t>(n)));
  return n;
}

bool TUnzip::currentAtEnd() { return reader_->atEnd(); }

void TUnzip::closeCurrent() { reader_.reset(); }

ZRESULT TUnzip::Unzip(int index, void *dst, std::uint32_t len, std::uint32_t kind) {
  // Only the kinds from ZipToHandle through ZipToMemory are accepted.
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
  // The same index continues from where the last call stopped; any other index closes that entry
  // and opens the new one from its start.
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
  const std::int64_t n = readCurrent(buf, len);
  // A positive read leaves the entry open even for the last piece; the next call with that index
  // then reads zero bytes and closes it.
  if (n > 0)
    return !currentAtEnd() ? ZipMore : crcMatches() ? ZipOk : ZipCorrupt;
  // Zero bytes before the end, or a negative result, means the data stopped inflating, which gives
  // ZipFlate.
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
  // Made once and kept on the object for later extractions.
  if (!buffer)
    buffer.reset(new char[kTransferSize]);
  for (;;) {
    const std::int64_t n = readCurrent(buffer.get(), kTransferSize);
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
  // The reader is closed on every path, and the entry's times are set only after a complete,
  // matching copy.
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

  // A descriptor target gets no folders made, and a folder entry writes nothing to it.
  if (kind == ZipToHandle)
    return isFolder ? ZipOk : copyCurrentTo(*static_cast<const int *>(dst), ze);

  const std::string fn = static_cast<const char *>(dst);
  // For a folder entry the whole name is the folder.
  const auto [folder, file] = isFolder ? std::make_pair(fn, std::string()) : splitTarget(fn);
  const bool absolute = detail::isAbsolutePath(folder);
  // An absolute folder ignores base_dir: with base "/out/", "a/b.txt" becomes "/out/a/b.txt",
  // while "/tmp/b.txt" stays as given.
  const std::string root = absolute ? std::string() : base_dir;
  const std::string target = root + folder + file;
  if (target.size() >= detail::kMaxPath)
    return ZipArgs;
  // Folders are made before the entry is opened, so they exist even when the password then fails.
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
    // The entry opened above must be closed when no file could be created.
    closeCurrent();
    return ZipNoFile;
  }
  const ZRESULT copied = copyOpenEntryTo(fd, ze);
  // The descriptor is closed whatever the copy returned, so a failed copy leaves its partial file
  // in place.
  detail::fileClose(fd);
  return copied;
}

} // namespace pixlib
