// Runs the substring search on heap blocks of exactly the text's and the
// needle's size, so the address sanitizer sees any read outside them.
#pragma once

#include "text/stringf.h"

#include <cstring>
#include <memory>
#include <string_view>

namespace pixlib::testing {

class ExactBuffer {
public:
  explicit ExactBuffer(std::string_view bytes) : size_(bytes.size()), data_(new char[bytes.size()]) {
    std::memcpy(data_.get(), bytes.data(), bytes.size());
  }
  char *data() const { return data_.get(); }
  std::uint32_t size() const { return static_cast<std::uint32_t>(size_); }

private:
  std::size_t size_;
  std::unique_ptr<char[]> data_;
};

/// Offset of the first occurrence as the fast search reports it, or -1.
inline long railgunFind(std::string_view text, std::string_view needle) {
  const ExactBuffer t(text), n(needle);
  const char *hit = Railgun_Swampshine_BailOut(t.data(), n.data(), t.size(), n.size());
  return hit == nullptr ? -1 : static_cast<long>(hit - t.data());
}

inline std::vector<int> railgunPositions(std::string_view text, std::string_view needle) {
  const ExactBuffer t(text), n(needle);
  return stringPositions(t.data(), n.data(), t.size(), n.size());
}

} // namespace pixlib::testing
