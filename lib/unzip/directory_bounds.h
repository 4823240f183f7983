// The central directory as the archive's end records describe it, checked
// before minizip walks it: minizip believes any entry count and, for zip64
// records, any offset and size, so a small hostile archive could make every
// walk over its entries last for hours.
#pragma once

#include "lufile.h"

#include <cstdint>

namespace pixlib::detail {

/// The fixed part of a central header; no entry takes less room.
inline constexpr std::uint64_t kCentralHeaderSize = 46;

struct DirectoryBounds {
  std::uint64_t entries = 0;  ///< the entry count minizip walks
  std::uint64_t offset = 0;   ///< the directory's start as recorded
  std::uint64_t size = 0;     ///< the directory's size as recorded
  /// Bytes in front of the archive (a self-extractor's program): recorded
  /// offsets plus `shift` are positions in the source.
  std::uint64_t shift = 0;
};

/// Reads the end records as minizip finds them: the last end-record signature
/// in the final 64 KiB, and the zip64 record when a zip64 locator in front of
/// it points to one. ZipOk with `*bounds` filled; ZipNoFile when there is no
/// end record; ZipCorrupt when the directory does not lie between the start
/// of the source and the end records, when it is too small for its entry
/// count, or when a zip64 record does not lie before its locator.
ZRESULT readDirectoryBounds(LUFILE *source, DirectoryBounds *bounds);

} // namespace pixlib::detail
