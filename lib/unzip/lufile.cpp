#include "unzip/lufile.h"

#include "unzip/unzip_platform.h"

#include <cstring>
#include <limits>

namespace pixlib {

namespace {

constexpr int kCannotSeek = 29;
constexpr int kBadWhence = 19;

LUFILE *handleSource(int fd, bool owned) {
  LUFILE *f = new LUFILE{};
  f->is_handle = true;
  f->handle = fd;
  f->owns_handle = owned;
  std::uint64_t position = 0;
  f->can_seek = detail::fileTell(fd, &position) && position <= std::numeric_limits<std::uint32_t>::max();
  f->start_offset = f->can_seek ? static_cast<std::uint32_t>(position) : 0;
  return f;
}

} // namespace

LUFILE *lufopen(const void *z, std::uint32_t len, std::uint32_t kind, ZRESULT *err) {
  *err = ZipArgs;
  if (z == nullptr)
    return nullptr;
  switch (kind) {
  case ZipSourceHandle:
    *err = ZipOk;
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

long luftell(LUFILE *f) {
  if (!f->is_handle)
    return static_cast<long>(f->position);
  std::uint64_t position = 0;
  if (!f->can_seek || !detail::fileTell(f->handle, &position))
    return 0;
  return static_cast<long>(position - f->start_offset);
}

int lufseek(LUFILE *f, std::int32_t offset, int whence) {
  if (f->is_handle) {
    if (!f->can_seek)
      return kCannotSeek;
    if (whence < 0 || whence > 2)
      return kBadWhence;
    const std::int64_t target = whence == 0 ? std::int64_t{offset} + f->start_offset : offset;
    return detail::fileSeek(f->handle, target, whence) ? 0 : -1;
  }
  switch (whence) {
  case 0: f->position = static_cast<std::uint32_t>(offset); break;
  case 1: f->position += static_cast<std::uint32_t>(offset); break;
  case 2: f->position = f->length + static_cast<std::uint32_t>(offset); break;
  default: break;
  }
  return 0;
}

std::size_t lufread(void *ptr, std::uint64_t size, std::uint64_t n, LUFILE *f) {
  if (size == 0 || n > std::numeric_limits<std::size_t>::max() / size)
    return 0;
  std::size_t wanted = static_cast<std::size_t>(size * n);
  if (f->is_handle) {
    std::size_t got = 0;
    if (!detail::fileRead(f->handle, ptr, wanted, &got))
      f->read_error = true;
    return got / size;
  }
  // A damaged archive can send the position anywhere; past the end there is
  // simply nothing left to read.
  const std::size_t remaining = f->position < f->length ? f->length - f->position : 0;
  if (wanted > remaining)
    wanted = remaining;
  if (wanted == 0)
    return 0;
  std::memcpy(ptr, f->data + f->position, wanted);
  f->position += static_cast<std::uint32_t>(wanted);
  return wanted / size;
}

} // namespace pixlib
