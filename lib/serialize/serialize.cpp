/*
 * Implements serializeSaveLoad and the length-prefixed string records. A save goes through
 * Replacement: writeTo fills the new file with a text, binary or bzip2-compressed binary archive
 * and closes it with a check, then commit puts it in place. A load reads the whole input,
 * decompressed if needed, into a LoadBuffer, so the bounded archives can refuse any count larger
 * than what remains. readRecord serves both record readers.
 */
#include "serialize/serialize.h"

#include "bounded_iarchive.h"
#include "replacement.h"

#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/iostreams/filter/bzip2.hpp>
#include <boost/iostreams/copy.hpp>
#include <boost/iostreams/device/back_inserter.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/unordered_map.hpp>
#include <boost/serialization/vector.hpp>

#include <boost/archive/archive_exception.hpp>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>

namespace pixlib {
namespace {

namespace io = boost::iostreams;

constexpr std::streamsize kFilterBuffer = 4096;

// Throws when the stream could not take everything written to it.
void closeChecked(std::ofstream &out) {
  out.close();
  // close flushes, so an error that shows only while flushing still sets failbit here.
  if (out.fail())
    throw boost::archive::archive_exception(boost::archive::archive_exception::output_stream_error);
}

// The file under the compressor. A short write throws: the filter chain
// would otherwise retry it for ever on a full disk.
class CheckedSink {
public:
  using char_type = char;
  using category = io::sink_tag;
  explicit CheckedSink(std::ostream &out) : out_(&out) {}
  std::streamsize write(const char *s, std::streamsize n) {
    // write returns the stream, which tests false when any byte was not taken; a throw here ends
    // the chain at once.
    if (!out_->write(s, n))
      throw boost::archive::archive_exception(boost::archive::archive_exception::output_stream_error);
    return n;
  }

private:
  std::ostream *out_;
};

template <class T> void writeTo(std::ofstream &out, const T &value, bool binary, bool compressed) {
  if (!binary) {
    boost::archive::text_oarchive archive(out, 0);
    archive << value;
    // Closed before the archive goes, so the line end the archive writes on
    // destruction never reaches the file: settings files have none.
    closeChecked(out);
    return;
  }
  if (!compressed) {
    {
      boost::archive::binary_oarchive archive(out, 0);
      // The inner block ends the archive before the file is closed.
      archive << value;
    }
    closeChecked(out);
    return;
  }
  {
    io::filtering_stream<io::output> filter;
    // bzip2_params takes block size 9, the largest, and work factor 30.
    filter.push(io::bzip2_compressor(io::bzip2_params(9, 30), kFilterBuffer));
    // Pushed last, the sink ends the chain: the compressor's output passes through CheckedSink
    // into out.
    filter.push(CheckedSink(out));
    boost::archive::binary_oarchive archive(filter, 0);
    archive << value;
  } // the archive goes first, then the filter, which ends the bzip2 stream
  closeChecked(out);
}

template <class T> void saveTo(const std::string &path, const T &value, bool binary, bool compressed) {
  detail::Replacement file(path);
  // No new file could be made: the save does nothing and the old file stays.
  if (file.name().empty())
    return;
  std::ofstream out(file.name(), binary ? std::ios::out | std::ios::binary : std::ios::out);
  // Returning here lets the Replacement destructor remove the unused new file.
  if (!out.is_open())
    return;
  writeTo(out, value, binary, compressed);
  // Reached only when writeTo did not throw; an exception skips commit, and the destructor removes
  // the partial file.
  file.commit();
}

// The whole file, or for the compressed form all it decompresses to, so
// that the archive always knows how much is left. Empty when the file
// cannot be opened.
std::optional<std::string> readInput(const std::string &path, bool binary, bool compressed) {
  std::ifstream in(path, binary ? std::ios::in | std::ios::binary : std::ios::in);
  if (!in.is_open())
    return std::nullopt;
  std::string bytes;
  if (compressed) {
    io::filtering_stream<io::input> filter;
    filter.push(io::bzip2_decompressor(false, kFilterBuffer));
    filter.push(in);
    // Errors from the bzip2 filter surface here, before any archive is built.
    io::copy(filter, io::back_inserter(bytes));
  } else {
    std::ostringstream all;
    all << in.rdbuf();
    // For an empty file, streaming the rdbuf sets failbit on all, and bytes stays empty.
    bytes = std::move(all).str();
  }
  return bytes;
}

template <class T> void loadFrom(const std::string &path, T &value, bool binary, bool compressed) {
  std::optional<std::string> bytes = readInput(path, binary, compressed);
  if (!bytes)
    return;
  // The buffer owns the bytes; the istream reads through it while the archive asks the same buffer
  // how many bytes remain.
  detail::LoadBuffer buffer(std::move(*bytes));
  std::istream in(&buffer);
  if (binary) {
    // The archive's constructor already reads and checks the header, so a foreign file throws
    // here.
    detail::BoundedBinaryIArchive archive(in, buffer);
    archive >> value;
  } else {
    detail::BoundedTextIArchive archive(in, buffer);
    archive >> value;
  }
}

template <class Stream> Stream &readRecord(Stream &in, std::string &s) {
  std::int32_t count = 0;
  if (!in.read(reinterpret_cast<char *>(&count), sizeof count)) {
    s.clear();
    return in;
  }
  if (count == 0) {
    s.clear();
    return in;
  }
  if (count < 0)
    throw std::bad_alloc(); // no allocation has a negative size
  // The buffer starts zeroed and assign copies all count bytes, so a short read leaves zero bytes
  // for the missing tail.
  std::unique_ptr<char[]> bytes(new char[count]());
  in.read(bytes.get(), count);
  s.assign(bytes.get(), static_cast<std::size_t>(count));
  return in;
}

} // namespace

template <class T>
void serializeSaveLoad(std::string path, T &value, bool save, bool binary, bool compressed) {
  if (!binary && compressed)
    return; // only the binary form is ever compressed
  if (save)
    saveTo(path, value, binary, compressed);
  else
    loadFrom(path, value, binary, compressed);
}

// The template body is visible only in this file, so each supported type needs its own
// instantiation here.
template void serializeSaveLoad(std::string, std::string &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::vector<std::string> &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::vector<int> &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::vector<short> &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::vector<float> &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::vector<bool> &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::vector<std::vector<int>> &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::vector<std::vector<bool>> &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::vector<std::vector<std::vector<int>>> &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::vector<std::vector<std::vector<std::vector<bool>>>> &, bool,
                                bool, bool);
template void serializeSaveLoad(std::string, std::unordered_map<std::string, std::string> &, bool, bool, bool);
template void serializeSaveLoad(std::string, std::unordered_map<std::string, char> &, bool, bool, bool);

std::ofstream &serStringW(std::ofstream &out, std::string &s) {
  auto count = static_cast<std::int32_t>(static_cast<std::uint32_t>(s.size()));
  out.write(reinterpret_cast<const char *>(&count), sizeof count);
  // The bytes follow the count with no terminator; readRecord reads back exactly count bytes.
  out.write(s.data(), static_cast<std::streamsize>(s.size()));
  return out;
}

std::ifstream &serStringR(std::ifstream &in, std::string &s) { return readRecord(in, s); }

std::stringstream &serStrR(std::stringstream &in, std::string &s) { return readRecord(in, s); }

} // namespace pixlib
