#include "system_cp1251.h"
#include "text/stringf.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>

namespace pixlib {
namespace {

// A zero-terminated copy in a heap block of exactly its size, so that the
// address sanitizer sees any read past the terminator.
std::unique_ptr<char[]> exactCopy(const std::string &text) {
  std::unique_ptr<char[]> copy(new char[text.size() + 1]);
  std::memcpy(copy.get(), text.c_str(), text.size() + 1);
  return copy;
}

struct ToCp1251Case {
  std::string utf8;
  std::size_t outSize;
  int result;
  std::string cp1251;
};

TEST(ConvertUtf8ToCp1251, ConvertsWhatTheCodePageHolds) {
  const std::vector<ToCp1251Case> cases = {
      {"Привет", 64, 1, "\xCF\xF0\xE8\xE2\xE5\xF2"},
      {"plain ASCII, with ~ and \x7F", 64, 1, "plain ASCII, with ~ and \x7F"},
      {"АЯая", 64, 1, "\xC0\xDF\xE0\xFF"},
      {"Ёё", 64, 1, "\xA8\xB8"},
      {"ЂЃ", 64, 1, "\x80\x81"},
      {"ЉЎўЈҐґЇїІі", 64, 1, "\x8A\xA1\xA2\xA3\xA5\xB4\xAF\xBF\xB2\xB3"},
      // U+0080..U+00FF come out as the byte of the same value, not at their
      // Windows-1251 place.
      {"é", 64, 1, "\xE9"},
      {"\u00A0\u00AB\u00BB", 64, 1, "\xA0\xAB\xBB"},
      // Three-byte characters fail, even those the code page holds.
      {"€", 64, 0, ""},
      {"ab€cd", 64, 0, "ab"},
      {"№1", 64, 0, ""},
      {"x—y", 64, 0, "x"},
      // A two-byte code point the code page lacks.
      {"aԀb", 64, 0, "a"},
      // A lead byte cut off by the end of the text.
      {"a\xD0", 64, 0, "a"},
      {"a\xC2", 64, 0, "a"},
      {"", 64, 1, ""},
      // At most outSize - 1 characters...
      {"abcdef", 4, 1, "abc"},
      {"abcdef", 1, 1, ""},
      // ... and input only while fewer than outSize bytes of it are used.
      {"Привет", 7, 1, "\xCF\xF0\xE8\xE2"},
  };
  for (const ToCp1251Case &c : cases) {
    SCOPED_TRACE("\"" + c.utf8 + "\", size " + std::to_string(c.outSize));
    const auto input = exactCopy(c.utf8);
    std::vector<char> out(c.outSize + 8, '\x55');
    EXPECT_EQ(ConvertUtf8ToCp1251(input.get(), out.data(), c.outSize), c.result);
    EXPECT_EQ(std::string(out.data()), c.cp1251);
    for (std::size_t i = c.outSize; i < out.size(); ++i)
      ASSERT_EQ(out[i], '\x55') << "written past the buffer at " << i;
  }
}

TEST(ConvertUtf8ToCp1251, SizeZeroWritesNothing) {
  char out[4] = {'\x55', '\x55', '\x55', '\x55'};
  EXPECT_EQ(ConvertUtf8ToCp1251("abc", out, 0), 1);
  EXPECT_EQ(out[0], '\x55');
}

TEST(ConvertUtf8ToCp1251, SizeNegativeAsInt32GivesEmptyText) {
  char out[4] = {'\x55', '\x55', '\x55', '\x55'};
  EXPECT_EQ(ConvertUtf8ToCp1251("abc", out, std::size_t{1} << 31), 1);
  EXPECT_EQ(out[0], '\0');
  EXPECT_EQ(out[1], '\x55');
}

TEST(ConvertCp1251ToUtf8, ConvertsEachByte) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"\xC0", "\xD0\x90"}, // А
      {"\x98", ""},         // unassigned
      {"\x88", "\xE2\x82\xAC"},
      {"abc", "abc"},
      {"", ""},
      {"a\xC0\x98z", "a\xD0\x90z"},
      {"\xCF\xF0\xE8\xE2\xE5\xF2", "Привет"},
      {"\xA8\xB8\xB9", "Ёё№"},
  };
  for (const auto &[cp1251, utf8] : cases) {
    const auto input = exactCopy(cp1251);
    std::vector<char> out(3 * cp1251.size() + 1, '\x55');
    ConvertCp1251ToUtf8(out.data(), input.get());
    EXPECT_EQ(std::string(out.data()), utf8) << "input of " << cp1251.size() << " bytes";
  }
}

TEST(ConvertCp1251ToUtf8, UpperHalfAgreesWithTheSystemTable) {
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    if (byte == 0x98)
      continue;
    const char in[2] = {static_cast<char>(byte), '\0'};
    char out[4];
    ConvertCp1251ToUtf8(out, in);
    EXPECT_EQ(std::string(out), systemCp1251ToUtf8(static_cast<unsigned char>(byte))) << "byte " << byte;
  }
}

// Every character of the code page with a two-byte UTF-8 form comes back to
// its byte; the three-byte ones (quotes, dashes, euro...) are refused.
TEST(ConvertUtf8ToCp1251, RoundTripsTheTwoByteCharacters) {
  int twoByte = 0;
  for (unsigned byte = 0x80; byte <= 0xFF; ++byte) {
    const char in[2] = {static_cast<char>(byte), '\0'};
    char utf8[4];
    ConvertCp1251ToUtf8(utf8, in);
    if (utf8[0] == '\0')
      continue;
    char back[4] = {};
    const int result = ConvertUtf8ToCp1251(utf8, back, sizeof back);
    if (std::strlen(utf8) == 2) {
      ++twoByte;
      EXPECT_EQ(result, 1) << "byte " << byte;
      EXPECT_EQ(static_cast<unsigned char>(back[0]), byte) << "byte " << byte;
    } else {
      EXPECT_EQ(result, 0) << "byte " << byte;
    }
  }
  EXPECT_EQ(twoByte, 127 - 18); // 18 characters of the upper half need three bytes
}

} // namespace
} // namespace pixlib
