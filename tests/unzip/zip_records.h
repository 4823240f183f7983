// Zip records written byte by byte, for archives no archiver would make:
// end records with counts and offsets the archive cannot hold, entries that
// point outside it, and archives of several gigabytes.
#pragma once

#include <cstdint>
#include <string>

namespace pixlib::testing {

/// One entry as its local and central headers describe it.
struct EntryRecord {
  std::string name;
  std::uint16_t method = 0;  ///< 0 stored, 8 deflated
  std::uint32_t crc = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t size = 0;
  /// Where the local header starts (central header only); from 0xffffffff on
  /// it goes into a zip64 extra field.
  std::uint64_t local_offset = 0;
  /// Both sizes in a zip64 extra field, their 32-bit fields all ones.
  bool zip64 = false;
  /// The comment length the central header declares; no comment follows.
  std::uint16_t comment_size = 0;
};

std::string localHeader(const EntryRecord &entry);
std::string centralHeader(const EntryRecord &entry);

/// What the end records tell about the central directory.
struct DirectoryEnd {
  std::uint64_t entries = 0;
  std::uint64_t size = 0;
  std::uint64_t offset = 0;
};

/// The classic end record; a value too large for its field is written as the
/// all-ones mark that sends readers to the zip64 record.
std::string endRecord(const DirectoryEnd &end, const std::string &comment = "");

/// The zip64 end record: 56 bytes.
std::string zip64EndRecord(const DirectoryEnd &end);

/// The zip64 locator pointing to a zip64 end record at `recordOffset`: 20 bytes.
std::string zip64Locator(std::uint64_t recordOffset);

} // namespace pixlib::testing
