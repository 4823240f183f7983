// Reading an encrypted entry: the minizip build we link has no decryption
// of its own, so the entry is read raw through minizip, decrypted here and,
// when deflated, inflated with zlib.
#pragma once

#include "pkware.h"

#include <zlib.h>

#include <cstdint>
#include <memory>

namespace pixlib::detail {

class DecryptedEntry {
public:
  /// For the current entry of `archive` (minizip's unzFile), opened raw with
  /// its encryption header already consumed through `keys`; `method` is 0
  /// (stored) or 8 (deflated).
  DecryptedEntry(void *archive, const PkwareKeys &keys, int method, std::uint64_t size);
  ~DecryptedEntry();
  DecryptedEntry(const DecryptedEntry &) = delete;
  DecryptedEntry &operator=(const DecryptedEntry &) = delete;

  /// As minizip's own read: the bytes placed in `buf` (at most `len`), 0 when
  /// the entry is done or its data ran out, negative on an error.
  int read(void *buf, unsigned len);

  /// True once all `size` bytes were delivered.
  bool atEnd() const { return remaining_ == 0; }

private:
  int readStored(unsigned char *out, unsigned len);
  int readDeflated(unsigned char *out, unsigned len);

  void *archive_;
  PkwareKeys keys_;
  bool deflated_;
  std::uint64_t remaining_;
  z_stream stream_{};
  bool streamEnded_ = false;
  std::unique_ptr<unsigned char[]> input_;
};

} // namespace pixlib::detail
