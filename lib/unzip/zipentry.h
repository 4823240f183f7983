// Entry records of the zip reader: cleaned names, Windows-style attributes
// and file times, made from what minizip reports about an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pixlib {

/// A point in time as a 64-bit count of 100-nanosecond units since
/// 1601-01-01 UTC. The value 0 stands for "no time".
using FILETIME = std::uint64_t;

/// The Windows file attributes an entry record can carry.
inline constexpr std::uint32_t ZipAttrReadOnly = 0x01;
inline constexpr std::uint32_t ZipAttrHidden = 0x02;
inline constexpr std::uint32_t ZipAttrSystem = 0x04;
inline constexpr std::uint32_t ZipAttrDirectory = 0x10;
inline constexpr std::uint32_t ZipAttrArchive = 0x20;

/// What the reader tells about one entry, or about the whole archive.
struct ZIPENTRY {
  /// Entry number from 0; -1 after a failed search; the number of entries in
  /// the archive summary.
  std::int32_t index;
  /// The cleaned name, NUL-terminated.
  char name[260];
  std::uint32_t attributes;
  FILETIME access_time;
  FILETIME create_time;
  FILETIME modify_time;
  /// The packed and the unpacked size, in full also for zip64 entries.
  std::uint64_t packed_size;
  std::uint64_t size;
};

/// The FILETIME of the Unix time `t` (seconds since 1970, negative before).
FILETIME timet2filetime(std::int64_t t);

/// The FILETIME of a DOS date and time taken as UTC; 0 when the fields do not
/// form a valid calendar date and time.
FILETIME dosdatetime2filetime(unsigned short dosdate, unsigned short dostime);

namespace detail {

/// What minizip reports about one entry, as the record is built from it.
struct StoredEntry {
  const char *name;                   ///< stored name, NUL-terminated
  std::uint64_t packed_size;
  std::uint64_t size;
  std::uint32_t dos_datetime;         ///< DOS date in the high, time in the low half
  unsigned host;                      ///< high byte of "version made by"
  std::uint32_t external_attributes;
  const unsigned char *local_extra;   ///< local extra field, may be null when empty
  std::size_t local_extra_size;
};

/// Fills `ze` for entry `index` from `stored`: cleaned name (cut to 259
/// characters), attributes, sizes and times.
void fillEntryRecord(std::int32_t index, const StoredEntry &stored, ZIPENTRY *ze);

/// `stored` without drive prefixes, leading separators and everything up to a
/// `\..\`, `\../`, `/../` or `/..\` step, repeated until none is left.
std::string cleanEntryName(std::string stored);

/// True when a folder step of `name` (split at `/` and `\`) is exactly "..".
bool hasParentStep(const std::string &name);

/// Windows attributes from the host system and external attributes: DOS-layout
/// hosts (0, 7, 11, 14) keep their bits, others are read as a Unix mode.
std::uint32_t entryAttributes(unsigned host, std::uint32_t external);

/// The FILETIME of a DOS date and time taken as local time; 0 when invalid.
FILETIME dosLocalToFileTime(unsigned short dosdate, unsigned short dostime);

/// Replaces the times in `ze` that the first extended-timestamp ("UT") block
/// of the extra field `extra` holds. Never reads outside `extra` or outside
/// the block's declared size.
void applyExtendedTimestamp(const unsigned char *extra, std::size_t size, ZIPENTRY *ze);

} // namespace detail
} // namespace pixlib
