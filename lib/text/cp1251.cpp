/*
 * Converts between UTF-8 and Windows-1251 using tables built at compile time. A code-point table
 * for bytes 0x80..0xBF gives every upper-half byte its code point. From it, one table of packed
 * UTF-8 bytes drives the Windows-1251 to UTF-8 direction, and a list of byte and code-point pairs
 * backs the reverse lookup. The static_asserts check known entries of both tables at compile time.
 */
#include "text/stringf.h"

#include <array>
#include <utility>

namespace pixlib {
namespace {

// Windows-1251 as the code page defines it: the code point of each byte
// 0x80..0xBF (0x98 is unassigned and holds 0); 0xC0..0xFF are А..я,
// U+0410..U+044F, in order.
constexpr std::array<std::uint32_t, 64> kCodePoints80ToBF = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0000, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
};

constexpr std::uint32_t codePointOf(unsigned byte) {
  // Example: 0xC5 gives 0x0410 + 5 = U+0415. Bytes below 0xC0 index the table, so callers pass
  // only 0x80 and up.
  return byte >= 0xC0 ? 0x0410 + (byte - 0xC0) : kCodePoints80ToBF[byte - 0x80];
}

struct Letter {
  unsigned char byte;
  std::uint32_t codePoint;
};

// Every byte 0x82..0xBF but the unassigned 0x98, in byte order.
constexpr std::array<Letter, 61> makeLetters() {
  std::array<Letter, 61> letters{};
  std::size_t k = 0;
  // Starts at 0x82 because byteOfCodePoint maps 0x80 and 0x81 arithmetically; the 64 table bytes
  // less those two and 0x98 leave 61 entries.
  for (unsigned byte = 0x82; byte <= 0xBF; ++byte)
    if (byte != 0x98)
      letters[k++] = Letter{static_cast<unsigned char>(byte), codePointOf(byte)};
  return letters;
}

// UTF-8 of each upper-half byte packed little-endian, first byte lowest.
constexpr std::array<std::uint32_t, 128> makeUtf8Table() {
  std::array<std::uint32_t, 128> table{};
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const std::uint32_t c = codePointOf(byte);
    std::uint32_t packed = 0;
    // Example: U+0410 packs as 0xC0|0x10 = D0 and 0x80|0x10 = 90, giving 0x90D0. U+20AC from byte
    // 0x88 takes three bytes, E2 82 AC. The unassigned 0x98 stays 0, which ConvertCp1251ToUtf8
    // skips.
    if (c == 0)
      packed = 0;
    else if (c < 0x800)
      packed = (0xC0 | (c >> 6)) | ((0x80 | (c & 0x3F)) << 8);
    else
      packed = (0xE0 | (c >> 12)) | ((0x80 | ((c >> 6) & 0x3F)) << 8) | ((0x80 | (c & 0x3F)) << 16);
    table[byte - 0x80] = packed;
  }
  return table;
}

constexpr std::array<Letter, 61> g_letters = makeLetters();
constexpr std::array<std::uint32_t, 128> kUtf8OfUpperHalf = makeUtf8Table();

static_assert(g_letters[0].byte == 0x82 && g_letters[0].codePoint == 0x201A);
static_assert(g_letters[60].byte == 0xBF && g_letters[60].codePoint == 0x0457);
static_assert(kUtf8OfUpperHalf[0xC0 - 0x80] == 0x90D0); // А is D0 90

// The Windows-1251 byte of a two-byte code point, or -1.
int byteOfCodePoint(std::uint32_t c) {
  // Each range inverts codePointOf arithmetically: U+0410 - 0x350 = 0xC0, and U+0402 - 0x382 =
  // 0x80. Anything else takes the first matching entry of the 61-entry list.
  if (c >= 0x410 && c <= 0x44F)
    return static_cast<int>(c - 0x350);
  if (c >= 0x80 && c <= 0xFF)
    return static_cast<int>(c);
  if (c == 0x402 || c == 0x403)
    return static_cast<int>(c - 0x382);
  for (const Letter &letter : g_letters)
    if (letter.codePoint == c)
      return letter.byte;
  return -1;
}

} // namespace

int ConvertUtf8ToCp1251(const char *utf8, char *out, std::size_t outSize) {
  const auto size = static_cast<std::int32_t>(outSize);
  if (outSize == 0)
    return 1; // not even the terminator fits
  if (size <= 0 || utf8[0] == '\0') {
    out[0] = '\0';
    return 1;
  }
  const auto *in = reinterpret_cast<const unsigned char *>(utf8);
  std::int32_t read = 0;
  std::int32_t written = 0;
  int result = 1;
  // Stops once outSize input bytes are consumed, at the terminator, or when one output byte is
  // left for the terminator written after the loop.
  while (read < size && in[read] != 0 && written < size - 1) {
    const unsigned char lead = in[read];
    if (lead < 0x80) {
      out[written++] = static_cast<char>(lead);
      read += 1;
    } else if ((lead & 0x20) == 0) {
      const unsigned char trail = in[read + 1];
      if (trail == 0) { // the text ends inside the sequence
        result = 0;
        break;
      }
      // Example: D0 90 gives (0x10 << 6) + 0x10 = U+0410, which is byte 0xC0.
      const int byte = byteOfCodePoint(((lead & 0x1Fu) << 6) + (trail & 0x3Fu));
      if (byte < 0) {
        result = 0;
        break;
      }
      out[written++] = static_cast<char>(byte);
      read += 2;
    } else {
      result = 0;
      break;
    }
  }
  out[written] = '\0';
  return result;
}

void ConvertCp1251ToUtf8(char *out, const char *cp1251) {
  for (const auto *in = reinterpret_cast<const unsigned char *>(cp1251); *in != 0; ++in) {
    if (*in < 0x80) {
      *out++ = static_cast<char>(*in);
      continue;
    }
    // Packed bytes come out lowest first; a third byte is written only when bits 16 and up are
    // set.
    const std::uint32_t packed = kUtf8OfUpperHalf[*in - 0x80];
    if (packed == 0)
      continue;
    *out++ = static_cast<char>(packed & 0xFF);
    *out++ = static_cast<char>((packed >> 8) & 0xFF);
    if ((packed >> 16) != 0)
      *out++ = static_cast<char>((packed >> 16) & 0xFF);
  }
  *out = '\0';
}

} // namespace pixlib
