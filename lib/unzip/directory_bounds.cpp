#include "directory_bounds.h"

#include "little_endian.h"

#include <algorithm>
#include <vector>

namespace pixlib::detail {

namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::size_t kEndSize = 22;
constexpr std::uint64_t kZip64LocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
// How far back from the end minizip looks for the end record.
constexpr std::uint64_t kSearchWindow = 0xffff;

bool sourceSize(LUFILE *source, std::uint64_t *size) {
  if (lufseek(source, 0, 2) != 0 || luftell(source) < 0)
    return false;
  *size = static_cast<std::uint64_t>(luftell(source));
  return true;
}

// The position of the last end-record signature within the search window.
bool findEndRecord(LUFILE *source, std::uint64_t size, std::uint64_t *at) {
  const std::uint64_t from = size - std::min(size, kSearchWindow);
  std::vector<unsigned char> tail(static_cast<std::size_t>(size - from));
  if (lufreadat(tail.data(), tail.size(), from, source) != tail.size())
    return false;
  for (std::size_t i = tail.size(); i >= 4; --i) {
    if (le32(&tail[i - 4]) == kEndSignature) {
      *at = from + i - 4;
      return true;
    }
  }
  return false;
}

// The position of the zip64 end record, when a locator right in front of the
// end record points to one; minizip falls back to the end record otherwise.
bool findZip64Record(LUFILE *source, std::uint64_t endAt, std::uint64_t *at) {
  unsigned char locator[kZip64LocatorSize];
  unsigned char signature[4];
  if (endAt < kZip64LocatorSize ||
      lufreadat(locator, sizeof locator, endAt - kZip64LocatorSize, source) != sizeof locator ||
      le32(locator) != kZip64LocatorSignature || le32(locator + 4) != 0 || le32(locator + 16) != 1)
    return false;
  *at = le64(locator + 8);
  return lufreadat(signature, sizeof signature, *at, source) == sizeof signature &&
         le32(signature) == kZip64EndSignature;
}

} // namespace

ZRESULT readDirectoryBounds(LUFILE *source, DirectoryBounds *bounds) {
  std::uint64_t size = 0;
  std::uint64_t endAt = 0;
  unsigned char end[kEndSize];
  if (!sourceSize(source, &size) || !findEndRecord(source, size, &endAt) ||
      lufreadat(end, sizeof end, endAt, source) != sizeof end)
    return ZipNoFile;

  DirectoryBounds found;
  std::uint64_t total = 0;          // the count of all disks, which must fit as well
  std::uint64_t recordsAt = endAt;  // the directory ends before this
  std::uint64_t zip64At = 0;
  if (findZip64Record(source, endAt, &zip64At)) {
    unsigned char record[kZip64EndSize];
    const std::uint64_t locatorAt = endAt - kZip64LocatorSize;
    if (locatorAt < kZip64EndSize || zip64At > locatorAt - kZip64EndSize ||
        lufreadat(record, sizeof record, zip64At, source) != sizeof record)
      return ZipCorrupt;
    found.entries = le64(record + 24);
    total = le64(record + 32);
    found.size = le64(record + 40);
    found.offset = le64(record + 48);
    recordsAt = zip64At;
  } else {
    found.entries = le16(end + 8);
    total = le16(end + 10);
    found.size = le32(end + 12);
    found.offset = le32(end + 16);
  }
  if (found.offset > recordsAt || found.size > recordsAt - found.offset)
    return ZipCorrupt;
  if (std::max(found.entries, total) > found.size / kCentralHeaderSize)
    return ZipCorrupt;
  found.shift = recordsAt - (found.offset + found.size);
  *bounds = found;
  return ZipOk;
}

} // namespace pixlib::detail
