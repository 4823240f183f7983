// The byte source of an archive, read by minizip and by the reader's own
// header and data reads: an open descriptor, a file opened by name, or a
// block of memory. Positions are 64-bit.
#pragma once

#include "unzip/unzip.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixlib {

struct LUFILE {
  bool is_handle;              ///< reads through `handle`; false: from memory
  bool can_seek;               ///< the handle can be positioned (always true for memory)
  int handle;                  ///< the descriptor read from
  bool read_error;             ///< a read through the handle failed
  std::uint64_t start_offset;  ///< the handle's position at creation; positions are relative to it
  bool owns_handle;            ///< the handle is closed with the source
  const unsigned char *data;   ///< the memory block, neither copied nor owned
  std::uint64_t length;        ///< the memory block's size
  std::uint64_t position;      ///< the read position in the memory block, or after `start_offset`
  /// Bytes read ahead through the handle, from `ahead_start` on: minizip reads
  /// directories and headers a few bytes at a time.
  std::vector<unsigned char> ahead;
  std::uint64_t ahead_start;
};

/// A new source (kinds as OpenZipInternal's). Kind 1: `z` points to an open
/// descriptor, read from its current position on; it is neither moved nor
/// closed here. Kind 2: `z` is a file name, opened here and owned. Kind 3:
/// `z` is a memory block of `len` bytes. Returns null
/// with `*err` = ZipNoFile when the file cannot be opened, ZipArgs for another
/// kind or a null `z`; otherwise `*err` = ZipOk.
LUFILE *lufopen(const void *z, std::uint64_t len, std::uint32_t kind, ZRESULT *err);

/// Closes the handle if owned and frees the source: 0; -1 for null.
int lufclose(LUFILE *f);

/// Nonzero after a failed read through a handle; 0 for memory.
int luferror(LUFILE *f);

/// The position relative to the start; 0 for a handle that cannot seek.
std::int64_t luftell(LUFILE *f);

/// Moves by `offset` from the start (whence 0), the current position (1) or
/// the end (2): 0 on success. A handle that cannot seek gives 29, an unknown
/// whence 19 (a memory source then stays put and gives 0), a position before
/// the start or beyond 2^63 - 1 gives -1.
int lufseek(LUFILE *f, std::int64_t offset, int whence);

/// Reads `size` * `n` bytes into `ptr`; returns the bytes read divided by
/// `size`. A memory source gives what remains, nothing once positioned past
/// its end; a failed read through a handle sets `read_error`.
std::size_t lufread(void *ptr, std::uint64_t size, std::uint64_t n, LUFILE *f);

/// Reads up to `n` bytes at position `at` into `ptr`: the bytes read, fewer
/// only at the end of the source or on a failed read.
std::size_t lufreadat(void *ptr, std::size_t n, std::uint64_t at, LUFILE *f);

} // namespace pixlib
