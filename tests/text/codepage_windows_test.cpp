// Code page 0 on Windows: the system's ANSI code page.
#include "text/stringf.h"

#include <gtest/gtest.h>

#include <memory>
#include <windows.h>

namespace pixlib {
namespace {

std::string convert(const std::string &text, unsigned from, unsigned to) {
  const std::unique_ptr<char[]> result(stringConv(text.c_str(), from, to));
  return result.get();
}

// The directory listing passes names in the ANSI code page as code page 0;
// every byte must come back as that code page's character in UTF-8.
TEST(StringConv, CodePageZeroIsTheAnsiCodePage) {
  const unsigned ansi = ::GetACP();
  ASSERT_NE(ansi, 65001u) << "an ANSI code page of UTF-8 would make this test say nothing";
  std::string everyByte;
  for (int byte = 0x20; byte <= 0xFF; ++byte)
    everyByte += static_cast<char>(byte);
  EXPECT_EQ(convert(everyByte, 0, 65001), convert(everyByte, ansi, 65001));
  EXPECT_NE(convert(everyByte, 0, 65001), convert(everyByte, ansi == 1251 ? 1252 : 1251, 65001));
}

} // namespace
} // namespace pixlib
