/*
 * Delivers an encrypted entry's plaintext. Raw bytes come from minizip's current entry, are
 * decrypted in place with this object's copy of the keys, and for deflated entries are inflated
 * through a 16 KiB input buffer. read caps each request at the bytes the entry still owes, so
 * atEnd turns true once `size` bytes have gone out.
 */
#include "decrypted_entry.h"

#include <minizip/unzip.h>

namespace pixlib::detail {

namespace {
constexpr unsigned kInputSize = 16384;
}

DecryptedEntry::DecryptedEntry(void *archive, const PkwareKeys &keys, int method, std::uint64_t size)
    : archive_(archive), keys_(keys), deflated_(method == Z_DEFLATED), remaining_(size) {
  // If inflateInit2 fails, the stream is marked ended, so every later deflated read returns 0.
  if (deflated_) {
    input_.reset(new unsigned char[kInputSize]);
    // Zip entries hold raw deflate data, without zlib's header.
    if (inflateInit2(&stream_, -MAX_WBITS) != Z_OK)
      streamEnded_ = true;
  }
}

DecryptedEntry::~DecryptedEntry() {
  if (deflated_)
    inflateEnd(&stream_);
}

int DecryptedEntry::read(void *buf, unsigned len) {
  if (len > remaining_)
    len = static_cast<unsigned>(remaining_);
  if (len == 0)
    return 0;
  auto *out = static_cast<unsigned char *>(buf);
  const int n = deflated_ ? readDeflated(out, len) : readStored(out, len);
  if (n > 0)
    remaining_ -= static_cast<unsigned>(n);
  return n;
}

int DecryptedEntry::readStored(unsigned char *out, unsigned len) {
  const int n = unzReadCurrentFile(archive_, out, len);
  if (n > 0)
    keys_.decrypt(out, static_cast<std::size_t>(n));
  return n;
}

int DecryptedEntry::readDeflated(unsigned char *out, unsigned len) {
  stream_.next_out = out;
  stream_.avail_out = len;
  while (stream_.avail_out > 0 && !streamEnded_) {
    if (stream_.avail_in == 0) {
      const int n = unzReadCurrentFile(archive_, input_.get(), kInputSize);
      if (n < 0)
        return n;
      if (n == 0)
        break;
      // Packed bytes are decrypted before inflate sees them and strictly in file order, because
      // each byte's key depends on every byte before it.
      keys_.decrypt(input_.get(), static_cast<std::size_t>(n));
      stream_.next_in = input_.get();
      stream_.avail_in = static_cast<uInt>(n);
    }
    // A positive status other than Z_STREAM_END becomes Z_DATA_ERROR, so the caller always sees a
    // negative count on failure.
    const int status = inflate(&stream_, Z_NO_FLUSH);
    if (status == Z_STREAM_END)
      streamEnded_ = true;
    else if (status != Z_OK)
      return status < 0 ? status : Z_DATA_ERROR;
  }
  // The count is what inflate wrote, which can be less than len when minizip has no more bytes or
  // the stream ended.
  return static_cast<int>(len - stream_.avail_out);
}

} // namespace pixlib::detail
