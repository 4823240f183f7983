/*
 * Implements the archive byte source for memory blocks, a caller's descriptor, or a file opened by
 * name. A handle source keeps its own position relative to where the descriptor stood at creation
 * and reads at explicit offsets. Small reads go through a 4 KiB read-ahead window that serves
 * minizip's many tiny header reads. A handle whose position cannot be read reads sequentially and
 * reports position 0. lufreadat combines seek and read for the header and entry readers.
 */
#include "lufile.h"

#include "unzip_platform.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace pixlib {

namespace {

constexpr int kCannotSeek = 29;
constexpr int kBadWhence = 19;
constexpr std::size_t kReadAhead = 4096;

LUFILE *handleSource(int fd, bool owned) {
  LUFILE *f = new LUFILE{};
  f->is_handle = true;
  f->handle = fd;
  f->owns_handle = owned;
  std::uint64_t position = 0;
  // When the descriptor's position cannot be read, the source reads sequentially and start_offset
  // stays 0.
  f->can_seek = detail::fileTell(fd, &position);
  f->start_offset = f->can_seek ? position : 0;
  return f;
}

// The new position, relative to the start, for a handle source.
bool handleTarget(LUFILE *f, std::int64_t offset, int whence, std::int64_t *target) {
  constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
  std::uint64_t base = 0;
  // For whence 2, the base is the file size less start_offset. A 1000-byte file opened at 200,
  // seeked by -22, lands at relative 778, which is file byte 978.
  if (whence == 1) {
    base = f->position;
  } else if (whence == 2) {
    std::uint64_t size = 0;
    if (!detail::fileSize(f->handle, &size) || size < f->start_offset)
      return false;
    base = size - f->start_offset;
  }
  if (base > static_cast<std::uint64_t>(kMost))
    return false;
  const auto from = static_cast<std::int64_t>(base);
  // A positive offset must not carry the position past the int64 maximum, and a negative one must
  // not go before the start; for example, base 10 with offset -11 fails.
  if (offset > 0 ? from > kMost - offset : from + offset < 0)
    return false;
  *target = from + offset;
  return true;
}

std::size_t readThroughHandle(unsigned char *out, std::size_t wanted, LUFILE *f) {
  std::size_t got = 0;
  if (!f->can_seek) {
    if (!detail::fileRead(f->handle, out, wanted, &got))
      f->read_error = true;
    return got;
  }
  while (got < wanted) {
    const std::uint64_t aheadEnd = std::uint64_t{f->ahead_start} + f->ahead.size();
    // Bytes come from the window when the position lies inside it. The window persists across
    // calls, so repeated small header reads are served from memory.
    if (f->position >= f->ahead_start && f->position < aheadEnd) {
      const std::size_t n = std::min<std::size_t>(wanted - got, aheadEnd - f->position);
      std::memcpy(out + got, f->ahead.data() + (f->position - f->ahead_start), n);
      got += n;
      f->position += n;
      continue;
    }
    const std::uint64_t at = f->start_offset + f->position;
    std::size_t n = 0;
    // When 4096 or more bytes are still wanted, the window is bypassed with a single read; a short
    // read then ends the call without retrying.
    if (wanted - got >= kReadAhead) {
      // Large reads (entry data) go straight to the caller.
      if (!detail::fileReadAt(f->handle, at, out + got, wanted - got, &n))
        f->read_error = true;
      got += n;
      f->position += n;
      break;
    }
    // The window is refilled at the current position and shrunk to whatever arrived. Zero bytes or
    // an error stops the loop, which would otherwise spin.
    f->ahead.resize(kReadAhead);
    if (!detail::fileReadAt(f->handle, at, f->ahead.data(), kReadAhead, &n))
      f->read_error = true;
    f->ahead.resize(n);
    f->ahead_start = f->position;
    if (n == 0 || f->read_error)
      break;
  }
  return got;
}

} // namespace

LUFILE *lufopen(const void *z, std::uint64_t len, std::uint32_t kind, ZRESULT *err) {
  *err = ZipArgs;
  if (z == nullptr)
    return nullptr;
  switch (kind) {
  case ZipSourceHandle:
    *err = ZipOk;
    // The caller's descriptor is not owned, so lufclose leaves it open.
    return handleSource(*static_cast<const int *>(z), false);
  case ZipSourceName: {
    int fd = -1;
    if (!detail::fileOpenRead(static_cast<const char *>(z), &fd)) {
      *err = ZipNoFile;
      return nullptr;
    }
    *err = ZipOk;
    return handleSource(fd, true);
  }
  case ZipSourceMemory: {
    LUFILE *f = new LUFILE{};
    f->can_seek = true;
    f->data = static_cast<const unsigned char *>(z);
    f->length = len;
    *err = ZipOk;
    return f;
  }
  // For an unknown kind, *err stays ZipArgs.
  default:
    return nullptr;
  }
}

int lufclose(LUFILE *f) {
  if (f == nullptr)
    return -1;
  if (f->is_handle && f->owns_handle)
    detail::fileClose(f->handle);
  delete f;
  return 0;
}

int luferror(LUFILE *f) { return f->is_handle && f->read_error ? 1 : 0; }

std::int64_t luftell(LUFILE *f) { return f->is_handle && !f->can_seek ? 0 : static_cast<std::int64_t>(f->position); }

int lufseek(LUFILE *f, std::int64_t offset, int whence) {
  if (f->is_handle) {
    if (!f->can_seek)
      return kCannotSeek;
    if (whence < 0 || whence > 2)
      return kBadWhence;
    std::int64_t target = 0;
    if (!handleTarget(f, offset, whence, &target))
      return -1;
    f->position = static_cast<std::uint64_t>(target);
    return 0;
  }
  // Memory seeks are not range-checked. A position past the end only makes later reads return 0,
  // and an unknown whence leaves the position unchanged.
  switch (whence) {
  case 0: f->position = static_cast<std::uint64_t>(offset); break;
  case 1: f->position += static_cast<std::uint64_t>(offset); break;
  case 2: f->position = f->length + static_cast<std::uint64_t>(offset); break;
  default: break;
  }
  return 0;
}

std::size_t lufread(void *ptr, std::uint64_t size, std::uint64_t n, LUFILE *f) {
  // Returns 0 for size 0, which would divide by zero below, and for a size * n that overflows
  // size_t.
  if (size == 0 || n > std::numeric_limits<std::size_t>::max() / size)
    return 0;
  std::size_t wanted = static_cast<std::size_t>(size * n);
  if (f->is_handle)
    return readThroughHandle(static_cast<unsigned char *>(ptr), wanted, f) / size;
  // A damaged archive can send the position anywhere; past the end there is
  // simply nothing left to read.
  const std::uint64_t remaining = f->position < f->length ? f->length - f->position : 0;
  if (wanted > remaining)
    wanted = static_cast<std::size_t>(remaining);
  if (wanted == 0)
    return 0;
  std::memcpy(ptr, f->data + f->position, wanted);
  f->position += wanted;
  return wanted / size;
}

std::size_t lufreadat(void *ptr, std::size_t n, std::uint64_t at, LUFILE *f) {
  // Positions above the int64 maximum cannot be passed to lufseek, so they read nothing.
  if (at > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) ||
      lufseek(f, static_cast<std::int64_t>(at), 0) != 0)
    return 0;
  return lufread(ptr, 1, n, f);
}

} // namespace pixlib
