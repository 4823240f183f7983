/*
 * Opens a block of bytes as an in-memory archive with the password "secret", lists its entries and
 * extracts each one into a 4096-byte buffer, collecting every result code in the order the calls
 * were made. The open code comes first and is the only one when the open fails. The number of
 * entries and the pieces per entry are capped, so an entry that inflates to gigabytes still
 * finishes quickly.
 */
#include "archive_exerciser.h"

#include <algorithm>

namespace pixlib::testing {

namespace {
// Bounds that keep one run short even for an entry that inflates to gigabytes.
constexpr int kMostEntries = 64;
constexpr int kMostPieces = 16;
constexpr std::uint32_t kPieceSize = 4096;
} // namespace

std::vector<ZRESULT> exerciseArchive(const unsigned char *data, std::size_t size) {
  std::vector<ZRESULT> results;
  HZIP hz = OpenZip(data, static_cast<std::uint32_t>(size), "secret");
  results.push_back(lasterrorU);
  if (hz == nullptr)
    return results;
  ZIPENTRY ze;
  results.push_back(GetZipItem(hz, -1, &ze));
  // GetZipItem with index -1 puts the entry count in ze.index; at most 64 of those entries are
  // visited.
  const int count = std::min(ze.index, kMostEntries);
  std::vector<char> piece(kPieceSize);
  for (int i = 0; i < count; ++i) {
    const ZRESULT record = GetZipItem(hz, i, &ze);
    results.push_back(record);
    if (record == ZipOk)
      results.push_back(FindZipItem(hz, ze.name, true, nullptr, &ze));
    // Each ZipMore means more data remains, so an entry is read for at most 16 pieces, which is 64
    // KiB.
    ZRESULT extraction = ZipMore;
    for (int p = 0; p < kMostPieces && extraction == ZipMore; ++p)
      extraction = UnzipItem(hz, i, piece.data(), kPieceSize);
    results.push_back(extraction);
  }
  results.push_back(CloseZipU(hz));
  return results;
}

} // namespace pixlib::testing
