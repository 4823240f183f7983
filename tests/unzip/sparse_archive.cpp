/*
 * Builds zip archives of several gigabytes whose large entries are "marked zeros", without holding
 * the data in memory. SparseArchive writes each entry's local header and data at end_ with pwrite,
 * shifted by start_, and keeps the entry in entries_. finish() then writes the central directory
 * and end records right after the last entry and closes the file, so it must be the last call. The
 * free marker functions give the content, its CRC and a check of read-back pieces by working out
 * markers from offsets instead of materialising the zeros.
 */
#include "sparse_archive.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <unistd.h>
#include <vector>

namespace pixlib::testing {

namespace {

// One MiB: the unit in which zero runs are CRC-combined and the size of the deflate input and
// output buffers.
constexpr std::size_t kChunk = std::size_t{1} << 20;
// From this value on, a size or offset no longer fits its 32-bit field and needs zip64 fields.
constexpr std::uint64_t kZip32Limit = 0xffffffff;

// Markers that overlap [from, from + length), by their offsets.
template <class Visit> void forEachMarker(std::uint64_t from, std::uint64_t length, Visit visit) {
  // Starting at the marker at or before `from` also visits a marker that begins before the range
  // but reaches into it; e.g. from = kMarkerStep + 8, length 100 first visits kMarkerStep, whose
  // bytes 8..15 lie in the range.
  for (std::uint64_t at = from / kMarkerStep * kMarkerStep; at < from + length; at += kMarkerStep)
    visit(at);
}

// Extends `crc` over `length` zero bytes without building them all: each whole chunk is joined
// with crc32_combine using the CRC of one zero chunk, and only the remainder, under one MiB, goes
// through a real zero buffer.
std::uint32_t zerosCrc(std::uint32_t crc, std::uint64_t length) {
  // A function-local static, so the chunk CRC is computed once, on the first call.
  static const std::uint32_t chunkCrc = [] {
    const std::vector<Bytef> zeros(kChunk);
    return static_cast<std::uint32_t>(crc32(0, zeros.data(), static_cast<uInt>(kChunk)));
  }();
  for (; length >= kChunk; length -= kChunk)
    crc = static_cast<std::uint32_t>(crc32_combine(crc, chunkCrc, kChunk));
  const std::vector<Bytef> rest(static_cast<std::size_t>(length));
  return static_cast<std::uint32_t>(crc32(crc, rest.data(), static_cast<uInt>(rest.size())));
}

} // namespace

std::string markerAt(std::uint64_t offset) {
  // One byte more for the terminating NUL that snprintf writes and the returned string leaves out.
  char text[kMarkerSize + 1];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(offset));
  return std::string(text, kMarkerSize);
}

void fillMarkedZeros(std::uint64_t from, char *out, std::size_t length) {
  std::memset(out, 0, length);
  forEachMarker(from, length, [&](std::uint64_t at) {
    const std::string marker = markerAt(at);
    // Clips the marker's span [at, at + 16) to the wanted range; e.g. from = at + 10, length 100
    // copies marker bytes 10..15 into out[0..5].
    const std::uint64_t first = std::max(at, from);
    const std::uint64_t last = std::min(at + kMarkerSize, from + length);
    if (first < last)
      std::memcpy(out + (first - from), marker.data() + (first - at), static_cast<std::size_t>(last - first));
  });
}

std::uint32_t markedZerosCrc(std::uint64_t size) {
  // The CRC of no bytes, the starting value that crc32 calls then extend.
  std::uint32_t crc = static_cast<std::uint32_t>(crc32(0, nullptr, 0));
  forEachMarker(0, size, [&](std::uint64_t at) {
    // Each step contributes its marker, cut short when `size` ends inside it, then the zeros up to
    // the next marker or `size`; e.g. size = kMarkerStep + 4 gives 16 marker bytes and kMarkerStep
    // - 16 zeros, then 4 marker bytes and no zeros.
    const std::string marker =
        markerAt(at).substr(0, static_cast<std::size_t>(std::min<std::uint64_t>(kMarkerSize, size - at)));
    crc = static_cast<std::uint32_t>(
        crc32(crc, reinterpret_cast<const Bytef *>(marker.data()), static_cast<uInt>(marker.size())));
    crc = zerosCrc(crc, std::min(kMarkerStep, size - at) - marker.size());
  });
  return crc;
}

std::string misplacedMarker(const char *out, std::uint64_t from, std::size_t length) {
  std::string problem;
  forEachMarker(from, length, [&](std::uint64_t at) {
    // The marker and the zeros behind it, as far as they lie in the piece.
    const std::uint64_t end = std::min<std::uint64_t>(at + 2 * kMarkerSize, from + length);
    // Only markers that start in the piece and lie wholly inside it are checked, each with up to
    // 16 zeros behind it; once a problem is found, later markers are skipped so the first one is
    // reported.
    if (!problem.empty() || at < from || end < at + kMarkerSize)
      return;
    const std::string expected = markerAt(at) + std::string(static_cast<std::size_t>(end - at) - kMarkerSize, '\0');
    if (std::memcmp(out + (at - from), expected.data(), expected.size()) != 0)
      problem = "marker " + markerAt(at) + " is not in its place";
  });
  return problem;
}

SparseArchive::SparseArchive(const std::string &path, std::uint64_t start)
    : fd_(::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)), start_(start) {
  if (fd_ < 0)
    ADD_FAILURE() << "cannot create " << path;
}

SparseArchive::~SparseArchive() {
  if (fd_ >= 0)
    ::close(fd_);
}

// `offset` counts from the archive start; start_ is added for the file position, and a short
// pwrite is continued from where it stopped.
void SparseArchive::writeAt(std::uint64_t offset, const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        ::pwrite(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(start_ + offset + done));
    if (n <= 0) {
      ADD_FAILURE() << "writing the archive failed";
      return;
    }
    done += static_cast<std::size_t>(n);
  }
}

void SparseArchive::add(EntryRecord entry, const std::string &data) {
  // Offsets are archive-relative, so with a non-zero start_ the directory's offsets do not count
  // the hole before the archive.
  entry.local_offset = end_;
  // Zip64 fields are forced as soon as either size reaches the 32-bit limit, whatever the caller
  // asked.
  entry.zip64 = entry.zip64 || entry.size >= kZip32Limit || entry.packed_size >= kZip32Limit;
  const std::string header = localHeader(entry);
  writeAt(end_, header + data);
  // end_ moves by packed_size, not by data.size(): addStoredZeros passes no data and leaves the
  // entry's bytes as a hole.
  end_ += header.size() + entry.packed_size;
  entries_.push_back(entry);
}

void SparseArchive::addStoredZeros(const std::string &name, std::uint64_t size, bool zip64) {
  EntryRecord entry;
  entry.name = name;
  entry.crc = markedZerosCrc(size);
  entry.packed_size = entry.size = size;
  entry.zip64 = zip64;
  add(entry, "");
  // The entry's data starts right after its local header, `size` bytes before the new end.
  const std::uint64_t dataAt = end_ - size;
  forEachMarker(0, size, [&](std::uint64_t at) {
    // Only the marker bytes are written; the zeros between markers are never written and read back
    // as zeros from the hole.
    std::string marker(static_cast<std::size_t>(std::min<std::uint64_t>(kMarkerSize, size - at)), '\0');
    fillMarkedZeros(at, marker.data(), marker.size());
    writeAt(dataAt + at, marker);
  });
}

void SparseArchive::addDeflatedZeros(const std::string &name, std::uint64_t size, bool zip64) {
  z_stream stream{};
  // Level 1 keeps packing fast; negative window bits give raw deflate with no zlib wrapper, as zip
  // entries hold it.
  if (deflateInit2(&stream, 1, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    ADD_FAILURE() << "deflateInit2 failed";
    return;
  }
  std::unique_ptr<char[]> in(new char[kChunk]);
  std::unique_ptr<char[]> out(new char[kChunk]);
  std::string packed;
  std::uint64_t done = 0;
  do {
    const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - done));
    fillMarkedZeros(done, in.get(), length);
    done += length;
    stream.next_in = reinterpret_cast<Bytef *>(in.get());
    stream.avail_in = static_cast<uInt>(length);
    // With size 0 the outer do-while still runs once with empty input and Z_FINISH, so an empty
    // entry still gets a finished stream.
    const int flush = done == size ? Z_FINISH : Z_NO_FLUSH;
    do {
      stream.next_out = reinterpret_cast<Bytef *>(out.get());
      stream.avail_out = static_cast<uInt>(kChunk);
      deflate(&stream, flush);
      packed.append(out.get(), kChunk - stream.avail_out);
    } while (stream.avail_out == 0);
  } while (done < size);
  deflateEnd(&stream);
  EntryRecord entry;
  entry.name = name;
  entry.method = Z_DEFLATED;
  entry.crc = markedZerosCrc(size);
  entry.size = size;
  entry.packed_size = packed.size();
  entry.zip64 = zip64;
  add(entry, packed);
}

void SparseArchive::addStored(const std::string &name, const std::string &content) {
  EntryRecord entry;
  entry.name = name;
  entry.crc = static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef *>(content.data()), static_cast<uInt>(content.size())));
  entry.packed_size = entry.size = content.size();
  add(entry, content);
}

void SparseArchive::finish() {
  std::string directory;
  bool zip64 = false;
  for (const EntryRecord &entry : entries_) {
    directory += centralHeader(entry);
    // The end records need zip64 form if any entry has zip64 fields or a local header starts at or
    // beyond the 32-bit limit.
    zip64 = zip64 || entry.zip64 || entry.local_offset >= kZip32Limit;
  }
  const DirectoryEnd end{entries_.size(), directory.size(), end_};
  zip64 = zip64 || end.offset >= kZip32Limit;
  std::string records = directory;
  if (zip64)
    records += zip64EndRecord(end) + zip64Locator(end.offset + directory.size());
  records += endRecord(end);
  writeAt(end_, records);
  ::close(fd_);
  // Marks the file closed so the destructor does not close it a second time.
  fd_ = -1;
}

} // namespace pixlib::testing
