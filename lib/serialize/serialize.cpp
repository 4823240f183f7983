#include "serialize/serialize.h"

#include <boost/archive/binary_iarchive.hpp>
#include <boost/archive/binary_oarchive.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/iostreams/filter/bzip2.hpp>
#include <boost/iostreams/filtering_stream.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/unordered_map.hpp>
#include <boost/serialization/vector.hpp>

#include <cstdint>
#include <memory>

namespace pixlib {
namespace {

namespace io = boost::iostreams;

constexpr std::streamsize kFilterBuffer = 4096;

template <class T> void saveTo(const std::string &path, const T &value, bool binary, bool compressed) {
  if (!binary) {
    std::ofstream out(path, std::ios::out | std::ios::trunc);
    if (!out.is_open())
      return;
    boost::archive::text_oarchive archive(out, 0);
    archive << value;
    // Closed before the archive goes, so the line end the archive writes on
    // destruction never reaches the file: settings files have none.
    out.close();
    return;
  }
  std::ofstream out(path, std::ios::out | std::ios::binary);
  if (!out.is_open())
    return;
  if (!compressed) {
    {
      boost::archive::binary_oarchive archive(out, 0);
      archive << value;
    }
    out.close();
    return;
  }
  {
    io::filtering_stream<io::output> filter;
    filter.push(io::bzip2_compressor(io::bzip2_params(9, 30), kFilterBuffer));
    filter.push(out);
    boost::archive::binary_oarchive archive(filter, 0);
    archive << value;
  } // the archive goes first, then the filter, which ends the bzip2 stream
  out.close();
}

template <class T> void loadFrom(const std::string &path, T &value, bool binary, bool compressed) {
  if (!binary) {
    std::ifstream in(path, std::ios::in);
    if (!in.is_open())
      return;
    boost::archive::text_iarchive archive(in, 0);
    archive >> value;
    in.close();
    return;
  }
  std::ifstream in(path, std::ios::in | std::ios::binary);
  if (!in.is_open())
    return;
  if (!compressed) {
    {
      boost::archive::binary_iarchive archive(in, 0);
      archive >> value;
    }
    in.close();
    return;
  }
  {
    io::filtering_stream<io::input> filter;
    filter.push(io::bzip2_decompressor(false, kFilterBuffer));
    filter.push(in);
    boost::archive::binary_iarchive archive(filter, 0);
    archive >> value;
  }
  in.close();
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
  out.write(s.data(), static_cast<std::streamsize>(s.size()));
  return out;
}

std::ifstream &serStringR(std::ifstream &in, std::string &s) { return readRecord(in, s); }

std::stringstream &serStrR(std::stringstream &in, std::string &s) { return readRecord(in, s); }

} // namespace pixlib
