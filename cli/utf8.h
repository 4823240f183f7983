// Reading UTF-8 that may not be UTF-8: file names and tags are bytes.
#pragma once

#include <cstddef>
#include <string>

/// The length of the valid UTF-8 sequence that starts at `at`, or 0 when
/// the bytes there are not one (stray continuation bytes, overlong forms,
/// surrogates, values past U+10FFFF, a sequence cut short).
inline std::size_t utf8SequenceAt(const std::string &text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
  const auto follows = [&](std::size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
    return byte(i) >= low && byte(i) <= high;
  };
  const unsigned lead = byte(at);
  if (lead < 0x80)
    return 1;
  if (lead >= 0xC2 && lead <= 0xDF)
    return follows(at + 1) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    // E0 needs A0 and up (else overlong), ED at most 9F (else a surrogate)
    const unsigned low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
    return follows(at + 1, low, high) && follows(at + 2) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    // F0 needs 90 and up (else overlong), F4 at most 8F (else past U+10FFFF)
    const unsigned low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
    return follows(at + 1, low, high) && follows(at + 2) && follows(at + 3) ? 4 : 0;
  }
  return 0;
}

/// `text` fit for one line of a list or a terminal: control characters
/// (line breaks and escape sequences among them) become spaces, bytes that
/// are not UTF-8 become U+FFFD, and the blanks around it go.
std::string oneLine(const std::string &text);
