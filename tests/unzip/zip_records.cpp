/*
 * Encodes zip headers and end records byte by byte in little-endian order. LittleEndian
 * accumulates fields; the local and central header writers share commonFields and zip64Extra, so
 * both headers agree on method, CRC and sizes. Values too large for their 16- or 32-bit fields are
 * written as the all-ones mark, and the real values go into zip64 extra blocks or records.
 */
#include "zip_records.h"

namespace pixlib::testing {

namespace {

constexpr std::uint32_t kAllOnes32 = 0xffffffff;
constexpr std::uint16_t kAllOnes16 = 0xffff;
// 2020-01-01 00:00 in DOS form.
constexpr std::uint16_t kDosDate = (2020 - 1980) << 9 | 1 << 5 | 1;

class LittleEndian {
public:
  // put writes the low byte first and keeps `width` bytes, so u16(0x12345) writes 0x45 then 0x23.
  LittleEndian &u16(std::uint64_t v) { return put(v, 2); }
  LittleEndian &u32(std::uint64_t v) { return put(v, 4); }
  LittleEndian &u64(std::uint64_t v) { return put(v, 8); }
  LittleEndian &text(const std::string &s) {
    bytes_ += s;
    return *this;
  }
  const std::string &bytes() const { return bytes_; }

private:
  LittleEndian &put(std::uint64_t v, int width) {
    for (int i = 0; i < width; ++i)
      bytes_ += static_cast<char>(v >> (8 * i));
    return *this;
  }
  std::string bytes_;
};

// Caps a value at the all-ones mark; e.g. a 5 GiB offset is written as 0xffffffff.
std::uint64_t orMark32(std::uint64_t v) { return v < kAllOnes32 ? v : kAllOnes32; }
std::uint64_t orMark16(std::uint64_t v) { return v < kAllOnes16 ? v : kAllOnes16; }

bool offsetInZip64(const EntryRecord &e) { return e.local_offset >= kAllOnes32; }

// The zip64 extra block, holding the marked fields in their order: the sizes
// and, in a central header, the offset.
std::string zip64Extra(const EntryRecord &e, bool central) {
  // The local header never carries the offset, only a central header does.
  const bool offset = central && offsetInZip64(e);
  if (!e.zip64 && !offset)
    return {};
  LittleEndian values;
  // Sizes first, uncompressed then packed, then the offset: the order zip64 extra blocks require.
  if (e.zip64)
    values.u64(e.size).u64(e.packed_size);
  if (offset)
    values.u64(e.local_offset);
  LittleEndian extra;
  extra.u16(0x0001).u16(values.bytes().size()).text(values.bytes());
  return extra.bytes();
}

// The fields from "version needed" to the uncompressed size, alike in both headers.
void commonFields(LittleEndian &out, const EntryRecord &e) {
  // Version needed 45 when any zip64 field is used, else 20; flags and DOS time are 0, so every
  // entry dates to 2020-01-01 00:00.
  out.u16(e.zip64 || offsetInZip64(e) ? 45 : 20).u16(0).u16(e.method).u16(0).u16(kDosDate).u32(e.crc);
  // With zip64 both 32-bit sizes are the mark, whatever their values.
  out.u32(e.zip64 ? kAllOnes32 : e.packed_size).u32(e.zip64 ? kAllOnes32 : e.size);
}

} // namespace

std::string localHeader(const EntryRecord &e) {
  const std::string extra = zip64Extra(e, false);
  LittleEndian out;
  out.u32(0x04034b50);
  commonFields(out, e);
  out.u16(e.name.size()).u16(extra.size()).text(e.name).text(extra);
  return out.bytes();
}

std::string centralHeader(const EntryRecord &e) {
  const std::string extra = zip64Extra(e, true);
  LittleEndian out;
  out.u32(0x02014b50).u16(3 << 8 | 20);
  commonFields(out, e);
  // The declared comment length is written but no comment bytes follow; the external attributes
  // carry Unix mode 0100644 in their high 16 bits.
  out.u16(e.name.size()).u16(extra.size()).u16(e.comment_size).u16(0).u16(0).u32(0100644u << 16);
  out.u32(orMark32(e.local_offset)).text(e.name).text(extra);
  return out.bytes();
}

std::string endRecord(const DirectoryEnd &end, const std::string &comment) {
  LittleEndian out;
  // Entries on this disk and in total are the same count, each capped at 0xffff.
  out.u32(0x06054b50).u16(0).u16(0).u16(orMark16(end.entries)).u16(orMark16(end.entries));
  out.u32(orMark32(end.size)).u32(orMark32(end.offset)).u16(comment.size()).text(comment);
  return out.bytes();
}

std::string zip64EndRecord(const DirectoryEnd &end) {
  LittleEndian out;
  // 44 is the record's size not counting the signature and this 8-byte field, 56 - 12.
  out.u32(0x06064b50).u64(44).u16(3 << 8 | 45).u16(45).u32(0).u32(0);
  out.u64(end.entries).u64(end.entries).u64(end.size).u64(end.offset);
  return out.bytes();
}

std::string zip64Locator(std::uint64_t recordOffset) {
  LittleEndian out;
  // Disk 0 holds the record, out of a total of 1 disk.
  out.u32(0x07064b50).u32(0).u64(recordOffset).u32(1);
  return out.bytes();
}

} // namespace pixlib::testing
