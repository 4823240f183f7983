#include "files/reading.h"

#include <boost/interprocess/file_mapping.hpp>
#include <boost/interprocess/mapped_region.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>

namespace bip = boost::interprocess;

namespace pixlib {
namespace {

// Linux opens a folder for reading and fails only at the first read, while
// seeking to its end reports 2^63 - 1 bytes; the readers would then read
// nothing as if from an empty file, or size a buffer by that figure. Windows
// refuses to open a folder at all, and so do these readers.
std::ifstream openFile(const std::string &path, std::ios::openmode mode) {
  std::ifstream in;
  std::error_code notThere;
  if (std::filesystem::is_directory(path, notThere))
    in.setstate(std::ios::failbit);
  else
    in.open(path, mode);
  return in;
}

// The size by seeking to the end, with the stream left at the start; -1 when
// the stream cannot tell.
std::streamoff sizeBySeeking(std::ifstream &in) {
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  in.seekg(0, std::ios::beg);
  return size;
}

// The bit readers count bits in a signed 32-bit integer, which caps the
// files they take.
constexpr std::streamoff kMaxBitReaderBytes = std::numeric_limits<std::int32_t>::max() / 8;

// The bytes the bit readers unpack: the whole file, or nothing when it
// cannot be opened or is too large to count its bits.
std::string bytesForBits(const char *path) {
  std::ifstream in = openFile(path, std::ios::binary);
  if (!in)
    return {};
  std::streamoff size = sizeBySeeking(in);
  if (size < 0 || size > kMaxBitReaderBytes)
    return {};
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), size);
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

template <typename EmitBit> void forEachBit(const std::string &bytes, EmitBit emit) {
  for (unsigned char byte : bytes)
    for (int shift = 7; shift >= 0; --shift)
      emit(((byte >> shift) & 1) != 0);
}

// The system refuses to map zero bytes, yet an empty file is a valid array
// of no values: it gets no region instead of an error. Failing to open the
// file throws before the size is asked, so that failure keeps its own
// message.
std::unique_ptr<bip::mapped_region> mapWholeFile(const char *path) {
  bip::file_mapping file(path, bip::read_only);
  std::error_code unknownSize;
  if (std::filesystem::file_size(path, unknownSize) == 0 && !unknownSize)
    return nullptr;
  return std::make_unique<bip::mapped_region>(file, bip::read_only);
}

std::size_t floatCount(const bip::mapped_region *region) {
  return region ? region->get_size() / sizeof(float) : 0;
}

// The caller of fileMapRead holds the mapped memory with no way to say when
// it is done, so the regions stay for the rest of the process. Kept in a
// list that is never destroyed (not in a dropped pointer), so that neither
// exit nor a leak checker takes them away from threads still reading.
void keepMapped(std::unique_ptr<bip::mapped_region> region) {
  static std::mutex lock;
  static auto *kept = new std::vector<std::unique_ptr<bip::mapped_region>>;
  std::lock_guard<std::mutex> hold(lock);
  kept->push_back(std::move(region));
}

std::uint64_t littleEndianWord(const unsigned char *bytes) {
  std::uint64_t word = 0;
  for (int i = 7; i >= 0; --i)
    word = word << 8 | bytes[i];
  return word;
}

} // namespace

std::string fileRead(std::string path) {
  std::ifstream in = openFile(path, std::ios::in);
  std::ostringstream text;
  if (in)
    text << in.rdbuf();
  return text.str();
}

std::string stringFromFileText(std::string path) {
  std::ifstream in = openFile(path, std::ios::in);
  if (!in)
    return {};
  std::streamoff size = sizeBySeeking(in);
  if (size <= 0)
    return {};
  std::string text(static_cast<std::size_t>(size), '\0');
  in.read(text.data(), size);
  // Text mode may turn line-end pairs into single characters, so fewer may
  // arrive than the size promised.
  text.resize(static_cast<std::size_t>(in.gcount()));
  return text;
}

std::vector<std::string> fileReadAllLines(std::string path) {
  std::ifstream in = openFile(path, std::ios::in);
  if (!in)
    return {};
  std::vector<std::string> lines;
  std::string line;
  // The read that meets the end still yields a line (empty after a final
  // line feed), and it belongs to the result.
  do {
    std::getline(in, line);
    lines.push_back(line);
  } while (in.good());
  return lines;
}

std::vector<bool> fileReadBin(const char *path) {
  std::string bytes = bytesForBits(path);
  std::vector<bool> bits;
  bits.reserve(bytes.size() * 8);
  forEachBit(bytes, [&](bool bit) { bits.push_back(bit); });
  return bits;
}

std::string fileReadBinTostr(const char *path) {
  std::string bytes = bytesForBits(path);
  std::string digits;
  digits.reserve(bytes.size() * 8);
  forEachBit(bytes, [&](bool bit) { digits.push_back(bit ? '1' : '0'); });
  return digits;
}

std::string binToStr(std::vector<bool> &bits) {
  std::string bytes((bits.size() + 7) / 8, '\0');
  for (std::size_t i = 0; i < bits.size(); ++i)
    if (bits[i])
      bytes[i / 8] = static_cast<char>(bytes[i / 8] | 0x80 >> (i % 8));
  return bytes;
}

long long fileMapRead(const char *path, float *&values) {
  std::unique_ptr<bip::mapped_region> region = mapWholeFile(path);
  long long count = static_cast<long long>(floatCount(region.get()));
  values = region ? static_cast<float *>(region->get_address()) : nullptr;
  if (region)
    keepMapped(std::move(region));
  return count;
}

long long fileMapSize(const char *path) {
  return static_cast<long long>(floatCount(mapWholeFile(path).get()));
}

std::vector<float> fileMapReadToEnd(const char *path, int first) {
  try {
    std::unique_ptr<bip::mapped_region> region = mapWholeFile(path);
    std::size_t count = floatCount(region.get());
    if (first >= 0 && static_cast<std::size_t>(first) <= count) {
      std::vector<float> tail(count - static_cast<std::size_t>(first));
      if (!tail.empty())
        std::memcpy(tail.data(), static_cast<const float *>(region->get_address()) + first,
                    tail.size() * sizeof(float));
      return tail;
    }
  } catch (...) {
    // Thrown or not, every failure ends in the one report below.
  }
  std::cout << "\nerror!!!! " << std::endl;
  return {};
}

long long analizefileOSHahs(char *path) {
  constexpr std::streamoff kPart = 65536;
  std::ifstream in = openFile(path, std::ios::binary);
  if (!in)
    return 0;
  std::streamoff size = sizeBySeeking(in);
  if (size < 0)
    return 0;
  // The database only knows files of at least one part. A smaller file is
  // its own first and last part, the rest of each part left zero, so the
  // hash still depends on nothing but the file.
  std::streamoff part = std::min(size, kPart);
  std::vector<unsigned char> buffer(2 * kPart);
  auto readPart = [&](std::streamoff from, unsigned char *into) {
    in.seekg(from);
    in.read(reinterpret_cast<char *>(into), part);
    return in.gcount() == part;
  };
  if (!readPart(0, buffer.data()) || !readPart(size - part, buffer.data() + kPart))
    return 0;
  std::uint64_t hash = static_cast<std::uint64_t>(size);
  for (std::size_t i = 0; i < buffer.size(); i += 8)
    hash += littleEndianWord(&buffer[i]);
  return static_cast<long long>(hash);
}

std::uint64_t freadHuge(char *buffer, std::uint64_t /*size*/, std::uint64_t total, std::FILE *file,
                        std::uint64_t chunk) {
  if (total == 0)
    return 0;
  for (std::uint64_t done = 0; done < total;) {
    std::uint64_t want = std::min(chunk, total - done);
    std::size_t got = std::fread(buffer + done, 1, static_cast<std::size_t>(want), file);
    if (got == 0)
      return std::numeric_limits<std::uint64_t>::max();
    done += got;
  }
  return total;
}

void *ReallocOrFree(void *block, std::size_t size) {
  // realloc to 0 bytes may free the block and return null, and freeing it
  // again would be a double free; so the empty size frees it here, once.
  if (size == 0) {
    std::free(block);
    return nullptr;
  }
  void *resized = std::realloc(block, size);
  if (!resized)
    std::free(block);
  return resized;
}

} // namespace pixlib
