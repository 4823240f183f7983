// Needles built to steer the choice of the primal substring: bytes whose
// quads all differ, and a period repeated.
#pragma once

#include <string>

namespace pixlib::testing {

// Bytes whose 4-byte groups all differ, up to 128 KiB: consecutive values
// of a 16-bit counter, high byte first.
inline std::string distinctQuads(std::size_t length, unsigned start = 0x4100) {
  std::string bytes;
  for (unsigned v = start; bytes.size() < length; ++v) {
    bytes += static_cast<char>(v >> 8);
    bytes += static_cast<char>(v & 0xFF);
  }
  bytes.resize(length);
  return bytes;
}

inline std::string repeated(const std::string &period, std::size_t length) {
  std::string bytes;
  while (bytes.size() < length)
    bytes += period;
  bytes.resize(length);
  return bytes;
}

} // namespace pixlib::testing
