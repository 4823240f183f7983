// Reading an entry's data from the byte source: stored or deflated, and
// decrypted on the way when it is encrypted. Sizes and positions are 64-bit,
// and one read may fill a buffer of any size.
#pragma once

#include "lufile.h"
#include "pkware.h"

#include <zlib.h>

#include <cstdint>
#include <memory>
#include <optional>

namespace pixlib::detail {

class EntryReader {
public:
  /// For the `packedSize` bytes at `dataAt` in `source`, which unpack to
  /// `size` bytes; `method` is 0 (stored) or 8 (deflated). `keys` decrypt
  /// them, the encryption header already checked and left out of `dataAt`.
  EntryReader(LUFILE *source, std::uint64_t dataAt, std::uint64_t packedSize, std::uint64_t size, int method,
              std::optional<PkwareKeys> keys);
  ~EntryReader();
  EntryReader(const EntryReader &) = delete;
  EntryReader &operator=(const EntryReader &) = delete;

  /// Fills `buf` with up to `len` bytes of the entry, fewer only where its
  /// data ends: the count, 0 once all `size` bytes are out or the packed data
  /// ran out, -1 when it does not inflate.
  std::int64_t read(unsigned char *buf, std::uint64_t len);

  /// True once all `size` bytes were delivered.
  bool atEnd() const { return remaining_ == 0; }

private:
  /// The next packed bytes, decrypted, into `out`: at most `len`, none once
  /// they are all read or the source gives no more.
  std::size_t readPacked(unsigned char *out, std::size_t len);
  std::int64_t readDeflated(unsigned char *out, std::uint64_t len);

  LUFILE *source_;
  std::uint64_t packedAt_;
  std::uint64_t packedLeft_;
  std::uint64_t remaining_;
  std::optional<PkwareKeys> keys_;
  bool deflated_;
  z_stream stream_{};
  bool streamReady_ = false;
  bool streamEnded_ = false;
  std::unique_ptr<unsigned char[]> input_;
};

} // namespace pixlib::detail
