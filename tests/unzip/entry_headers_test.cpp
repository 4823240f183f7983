// The zip64 extra field, which the minizip we link ignores: each marked size
// or offset takes the next 64-bit value of the block, in the field order.
#include "entry_headers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace pixlib::testing {
namespace {

constexpr std::uint64_t kMark = 0xffffffff;
constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

std::string le(std::uint64_t v, int width) {
  std::string bytes;
  for (int i = 0; i < width; ++i)
    bytes += static_cast<char>(v >> (8 * i));
  return bytes;
}

// An extra block of `id` declaring `declared` bytes (the payload's length
// when negative), followed by `payload`.
std::string block(std::uint16_t id, const std::string &payload, int declared = -1) {
  return le(id, 2) + le(declared < 0 ? payload.size() : static_cast<std::size_t>(declared), 2) + payload;
}

struct Case {
  const char *what;
  std::uint64_t size, packed, offset;  // as the 32-bit fields hold them
  std::string extra;
  std::uint64_t expectedSize, expectedPacked, expectedOffset;
};

TEST(UnzipZip64Extra, MarkedFieldsTakeTheBlocksValuesInOrder) {
  const std::string timestamp = block(0x5455, std::string(5, '\1'));
  const Case cases[] = {
      {"both sizes", kMark, kMark, 7, block(1, le(5 * kGiB, 8) + le(kGiB, 8)), 5 * kGiB, kGiB, 7},
      {"the offset alone", 10, 9, kMark, block(1, le(6 * kGiB, 8)), 10, 9, 6 * kGiB},
      {"all three", kMark, kMark, kMark, block(1, le(5 * kGiB, 8) + le(4 * kGiB, 8) + le(9 * kGiB, 8)), 5 * kGiB,
       4 * kGiB, 9 * kGiB},
      {"the packed size and the offset", 3, kMark, kMark, block(1, le(8 * kGiB, 8) + le(9 * kGiB, 8)), 3, 8 * kGiB,
       9 * kGiB},
      {"behind another block", kMark, 5, 6, timestamp + block(1, le(5 * kGiB, 8)), 5 * kGiB, 5, 6},
      {"unmarked fields keep their values", 10, 9, 8, block(1, le(5 * kGiB, 8)), 10, 9, 8},
      {"a block too short keeps the later marks", kMark, kMark, 7, block(1, le(5 * kGiB, 8)), 5 * kGiB, kMark, 7},
      {"a block declaring more than the field holds", kMark, kMark, 7,
       block(1, le(5 * kGiB, 8) + le(kGiB, 4), 16), 5 * kGiB, kMark, 7},
      {"no zip64 block", kMark, kMark, kMark, timestamp, kMark, kMark, kMark},
  };
  for (const Case &c : cases) {
    detail::CentralHeader header;
    header.size = c.size;
    header.packed_size = c.packed;
    header.local_offset = c.offset;
    // An exact-size copy, so a read past the field is caught by the sanitizer.
    std::unique_ptr<unsigned char[]> extra(new unsigned char[c.extra.size()]);
    std::copy(c.extra.begin(), c.extra.end(), extra.get());
    detail::applyZip64Extra(extra.get(), c.extra.size(), &header);
    EXPECT_EQ(header.size, c.expectedSize) << c.what;
    EXPECT_EQ(header.packed_size, c.expectedPacked) << c.what;
    EXPECT_EQ(header.local_offset, c.expectedOffset) << c.what;
  }
}

} // namespace
} // namespace pixlib::testing
