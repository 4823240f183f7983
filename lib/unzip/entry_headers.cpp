/*
 * Parses an entry's central header straight from the source, then replaces any 32-bit size or
 * offset marked 0xffffffff with its zip64 value. readLocalHeader takes that result, widened sizes
 * included, compares the local header with it, and returns where the entry's data starts. The
 * central header must therefore be read before the local one.
 */
#include "entry_headers.h"

#include "little_endian.h"

#include <algorithm>

namespace pixlib::detail {

namespace {

constexpr std::uint32_t kCentralSignature = 0x02014b50;
constexpr std::uint32_t kLocalSignature = 0x04034b50;
constexpr std::size_t kCentralSize = 46;
constexpr std::size_t kLocalSize = 30;
constexpr std::uint32_t kMark32 = 0xffffffff;
constexpr std::uint16_t kZip64BlockId = 0x0001;
constexpr std::uint16_t kSizesAfterDataFlag = 8;
constexpr std::uint16_t kBzip2Method = 12;

// The three methods the local check accepts: stored (0), deflated (8) and bzip2 (12).
bool knownToMinizip(std::uint16_t method) { return method == 0 || method == 8 || method == kBzip2Method; }

// A 32-bit size field of the local header agrees with the central one.
bool sameSize(std::uint32_t local, std::uint64_t central) { return local == kMark32 || local == central; }

} // namespace

ZRESULT readCentralHeader(LUFILE *source, std::uint64_t at, CentralHeader *header) {
  unsigned char fixed[kCentralSize];
  if (lufreadat(fixed, sizeof fixed, at, source) != sizeof fixed || le32(fixed) != kCentralSignature)
    return ZipCorrupt;
  CentralHeader h;
  h.version_made_by = le16(fixed + 4);
  h.flags = le16(fixed + 8);
  h.method = le16(fixed + 10);
  h.dos_datetime = le32(fixed + 12);
  h.crc = le32(fixed + 16);
  h.packed_size = le32(fixed + 20);
  h.size = le32(fixed + 24);
  h.external_attributes = le32(fixed + 38);
  h.local_offset = le32(fixed + 42);
  const std::size_t nameSize = le16(fixed + 28);
  const std::size_t extraSize = le16(fixed + 30);
  // The name and extra field follow the fixed part back to back. Both lengths are 16-bit, so at
  // most 131070 bytes are read here.
  std::vector<unsigned char> variable(nameSize + extraSize);
  if (lufreadat(variable.data(), variable.size(), at + kCentralSize, source) != variable.size())
    return ZipCorrupt;
  h.name.assign(variable.begin(), variable.begin() + static_cast<std::ptrdiff_t>(nameSize));
  // This runs after the 32-bit fields are set, because only fields still holding the mark get
  // replaced.
  applyZip64Extra(variable.data() + nameSize, extraSize, &h);
  *header = std::move(h);
  return ZipOk;
}

void applyZip64Extra(const unsigned char *extra, std::size_t extraSize, CentralHeader *header) {
  std::uint64_t *const fields[] = {&header->size, &header->packed_size, &header->local_offset};
  std::size_t pos = 0;
  // Each extra block is a 2-byte id, a 2-byte length and then its data. For example, a block with
  // id 0x000a and length 32 moves pos on by 36.
  while (pos + 4 <= extraSize && le16(extra + pos) != kZip64BlockId)
    pos += 4 + le16(extra + pos + 2);
  if (pos + 4 > extraSize)
    return;
  // The block's end is clipped to the extra field, so values are taken only from bytes inside both
  // the block and the field.
  const std::size_t blockEnd = std::min(extraSize, pos + 4 + le16(extra + pos + 2));
  std::size_t at = pos + 4;
  // Values are packed only for marked fields and in this order. If only packed_size is marked, it
  // takes the block's first 8 bytes.
  for (std::uint64_t *field : fields) {
    if (*field != kMark32)
      continue;
    if (at + 8 > blockEnd)
      return;
    *field = le64(extra + at);
    at += 8;
  }
}

ZRESULT readLocalHeader(LUFILE *source, std::uint64_t at, const CentralHeader &central, LocalHeader *local) {
  unsigned char fixed[kLocalSize];
  if (lufreadat(fixed, sizeof fixed, at, source) != sizeof fixed || le32(fixed) != kLocalSignature)
    return ZipCorrupt;
  const std::uint16_t method = le16(fixed + 8);
  // With flag bit 3 set, the real CRC and sizes come after the data, so the local copies are not
  // compared.
  const bool sizesAfterData = (le16(fixed + 6) & kSizesAfterDataFlag) != 0;
  const bool coherent =
      method == central.method && knownToMinizip(method) && le16(fixed + 26) == central.name.size() &&
      (sizesAfterData || (le32(fixed + 14) == central.crc && sameSize(le32(fixed + 18), central.packed_size) &&
                          sameSize(le32(fixed + 22), central.size)));
  if (!coherent)
    return ZipCorrupt;
  // The check above made the local name length equal to the central one, so the central name's
  // size locates the local extra field.
  const std::uint64_t extraAt = at + kLocalSize + central.name.size();
  std::vector<unsigned char> extra(le16(fixed + 28));
  if (lufreadat(extra.data(), extra.size(), extraAt, source) != extra.size())
    return ZipReadFailed;
  // Data begins after the fixed part, the name and the local extra field, using the local extra's
  // own length rather than the central one's.
  local->data_at = extraAt + extra.size();
  local->extra = std::move(extra);
  return ZipOk;
}

} // namespace pixlib::detail
