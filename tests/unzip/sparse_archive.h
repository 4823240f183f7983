// Archives of gigabytes that cost little disk and time to make: their large
// entries hold "marked zeros", zeros with the hex offset written every
// kMarkerStep bytes, so that data read from the wrong place shows. Stored
// ones are holes in the file; deflated ones pack to a few megabytes.
#pragma once

#include "zip_records.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pixlib::testing {

inline constexpr std::uint64_t kMarkerStep = std::uint64_t{256} << 20;
inline constexpr std::size_t kMarkerSize = 16;

/// The marker at `offset` (a multiple of kMarkerStep): the offset in 16 hex digits.
std::string markerAt(std::uint64_t offset);

/// Bytes [from, from + length) of the marked zeros, into `out`.
void fillMarkedZeros(std::uint64_t from, char *out, std::size_t length);

/// The CRC-32 of the first `size` bytes of the marked zeros.
std::uint32_t markedZerosCrc(std::uint64_t size);

/// The markers that fall wholly inside `length` bytes of marked zeros seen
/// at `out`, which start at `from` within them: empty when every marker and
/// the zeros right behind it are in place, else a description of the first
/// that is not.
std::string misplacedMarker(const char *out, std::uint64_t from, std::size_t length);

/// Writes a zip archive into a file, entry by entry.
class SparseArchive {
public:
  /// The archive starts `start` bytes into the new file `path`; what comes
  /// before it is a hole.
  SparseArchive(const std::string &path, std::uint64_t start = 0);
  ~SparseArchive();
  SparseArchive(const SparseArchive &) = delete;
  SparseArchive &operator=(const SparseArchive &) = delete;

  /// `size` bytes of marked zeros, stored: only the markers are written.
  /// The sizes go into zip64 fields when `zip64` or when they need them; an
  /// offset from 4 GiB on always does.
  void addStoredZeros(const std::string &name, std::uint64_t size, bool zip64 = false);
  /// `size` bytes of marked zeros, deflated.
  void addDeflatedZeros(const std::string &name, std::uint64_t size, bool zip64 = false);
  void addStored(const std::string &name, const std::string &content);

  /// Writes the central directory and the end records, zip64 ones when an
  /// entry has zip64 fields or a directory value needs them; then closes.
  void finish();

private:
  void add(EntryRecord entry, const std::string &data);
  void writeAt(std::uint64_t offset, const std::string &bytes);

  int fd_;
  std::uint64_t start_;
  std::uint64_t end_ = 0;  ///< archive bytes written, from `start_`
  std::vector<EntryRecord> entries_;
};

} // namespace pixlib::testing
