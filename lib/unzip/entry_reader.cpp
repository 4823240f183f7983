#include "entry_reader.h"

#include <algorithm>
#include <limits>

namespace pixlib::detail {

namespace {

// Deflated data is read in blocks of this size.
constexpr std::size_t kInputSize = 65536;
// zlib counts a buffer in 32-bit units; larger ones are filled in turns.
constexpr std::uint64_t kMostPerInflate = std::numeric_limits<uInt>::max();

} // namespace

EntryReader::EntryReader(LUFILE *source, std::uint64_t dataAt, std::uint64_t packedSize, std::uint64_t size,
                         int method, std::optional<PkwareKeys> keys)
    : source_(source), packedAt_(dataAt), packedLeft_(packedSize), remaining_(size), keys_(std::move(keys)),
      deflated_(method == Z_DEFLATED) {
  if (deflated_) {
    input_.reset(new unsigned char[kInputSize]);
    // Zip entries hold raw deflate data, without zlib's header.
    streamReady_ = inflateInit2(&stream_, -MAX_WBITS) == Z_OK;
  }
}

EntryReader::~EntryReader() {
  if (streamReady_)
    inflateEnd(&stream_);
}

std::size_t EntryReader::readPacked(unsigned char *out, std::size_t len) {
  const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(len, packedLeft_));
  const std::size_t got = wanted == 0 ? 0 : lufreadat(out, wanted, packedAt_, source_);
  if (keys_)
    keys_->decrypt(out, got);
  packedAt_ += got;
  packedLeft_ -= got;
  return got;
}

std::int64_t EntryReader::read(unsigned char *buf, std::uint64_t len) {
  len = std::min(len, remaining_);
  if (len == 0)
    return 0;
  std::int64_t n = 0;
  if (deflated_) {
    n = readDeflated(buf, len);
  } else {
    // Stored data goes straight into the caller's buffer.
    n = static_cast<std::int64_t>(readPacked(buf, static_cast<std::size_t>(len)));
  }
  if (n > 0)
    remaining_ -= static_cast<std::uint64_t>(n);
  return n;
}

std::int64_t EntryReader::readDeflated(unsigned char *out, std::uint64_t len) {
  if (!streamReady_)
    return -1;
  std::uint64_t done = 0;
  while (done < len && !streamEnded_) {
    if (stream_.avail_in == 0) {
      stream_.next_in = input_.get();
      stream_.avail_in = static_cast<uInt>(readPacked(input_.get(), kInputSize));
    }
    // Called even without new input: inflate may still hold output that did
    // not fit before.
    const uInt room = static_cast<uInt>(std::min(len - done, kMostPerInflate));
    stream_.next_out = out + done;
    stream_.avail_out = room;
    const int status = inflate(&stream_, Z_NO_FLUSH);
    done += room - stream_.avail_out;
    if (status == Z_STREAM_END)
      streamEnded_ = true;
    // No progress at all: the packed data ran out before the stream's end.
    else if (status == Z_BUF_ERROR)
      break;
    else if (status != Z_OK)
      return -1;
  }
  return static_cast<std::int64_t>(done);
}

} // namespace pixlib::detail
