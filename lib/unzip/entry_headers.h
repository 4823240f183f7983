// The central and local headers of one entry, read by the reader itself: the
// minizip we link (1.1 as packaged) never applies zip64 extra fields on 64-bit
// systems, so it would read a zip64 entry at the wrong place and length.
// minizip still finds the central headers; what they say comes from here.
#pragma once

#include "lufile.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pixlib::detail {

/// What an entry's central header says; the sizes and the local header
/// offset come from the zip64 extra field where the 32-bit fields say so.
struct CentralHeader {
  std::uint16_t version_made_by = 0;
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint32_t dos_datetime = 0;  ///< DOS date in the high, time in the low half
  std::uint32_t crc = 0;
  std::uint64_t packed_size = 0;
  std::uint64_t size = 0;
  std::uint32_t external_attributes = 0;
  std::uint64_t local_offset = 0;  ///< as recorded, before any shift of the archive
  std::string name;
};

/// Reads the central header at `at` in `source`: ZipOk, or ZipCorrupt when
/// there is none or it is cut short.
ZRESULT readCentralHeader(LUFILE *source, std::uint64_t at, CentralHeader *header);

/// Each of `size`, `packed_size` and `local_offset` (in this order) that
/// holds the 32-bit mark 0xffffffff takes the next 64-bit value of the zip64
/// block (id 1) of the extra field `extra`; a mark the block has no value for
/// stays, as with other readers.
void applyZip64Extra(const unsigned char *extra, std::size_t extraSize, CentralHeader *header);

/// An entry's local header, as far as reading the entry needs it.
struct LocalHeader {
  std::uint64_t data_at = 0;         ///< position of the entry's data in the source
  std::vector<unsigned char> extra;  ///< the local extra field
};

/// Reads the local header at `at` and checks it against `central` as minizip
/// does before reading an entry: the signature, the same method and one
/// minizip knows (stored, deflated, bzip2), the same name length and, unless
/// the sizes follow the data, the same CRC and sizes (zip64 marks aside).
/// ZipCorrupt when it does not match; ZipReadFailed when its extra field
/// cannot be read in full.
ZRESULT readLocalHeader(LUFILE *source, std::uint64_t at, const CentralHeader &central, LocalHeader *local);

} // namespace pixlib::detail
